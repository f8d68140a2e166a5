#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/breaks/BreakRemindModel.h"
#include "core/common/QorinBaseWindowController.h"

namespace parvonel {

// The break reminder settings: on or off, the work and break lengths, a
// preview, a break now, an explanation, and the seconds left until the next
// break. Every change goes straight to the shared BreakRemindModel.
class BreakRemindWindowController
    : public QorinBaseWindowController,
      public BreakRemindModelDelegate,
      public std::enable_shared_from_this<BreakRemindWindowController> {
  public:
    BreakRemindWindowController() : QorinBaseWindowController("BreakRemindWindowController") {}

    void configureView();
    void configureData();
    void openRemindButtonAction();
    void windowTypeButtonAction();
    void workNumberButtonAction();
    void workTypeButtonAcion();
    void breakNumberButtonAction();
    void breakTypeButtonAction();
    void previewButtonAction();
    void breakNowAction();
    void breakIntroduction();
    void remindLeftTimeRefreshed(std::int64_t left) override;

    // The explanation's text for the model's lengths and the chosen units.
    std::string introductionText();

  protected:
    void windowDidLoad() override;
};

}  // namespace parvonel
