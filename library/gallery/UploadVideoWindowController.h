#pragma once

#include "core/common/QorinBaseWindowController.h"

namespace parvonel {

// The gallery's note that invites the user to send in videos; its button
// puts the upload contact address on the clipboard.
class UploadVideoWindowController : public QorinBaseWindowController {
  public:
    UploadVideoWindowController();
    ~UploadVideoWindowController() override;

    void copyEmailButtonAction();
    void closeButtonAction();

  protected:
    void windowDidLoad() override;
};

}  // namespace parvonel
