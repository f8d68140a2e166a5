#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "core/common/QorinBaseWindowController.h"

namespace parvonel {

// Shows the screen saver's preview and saves a copy of the screen-saver
// module the program carries ("Parvonel.saver") where the user chooses.
class ScreenSaveWindowController : public QorinBaseWindowController {
  public:
    ScreenSaveWindowController() : QorinBaseWindowController("ScreenSaveWindowController") {}

    void configrueView();
    void installButtonAction();

    // Copies `source` (a file or a whole folder) to `destination`, replacing
    // what is there only once the copy is whole: the copy goes to a temporary
    // name beside it first. Empty on success, else the reason.
    static std::string copyItemReplacing(const std::filesystem::path& source,
                                         const std::filesystem::path& destination);

  protected:
    void windowDidLoad() override;

  private:
    void save(const std::string& destination);
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Shows the contact texts and copies the contact address to the clipboard.
class DeveloperWindowController : public QorinBaseWindowController {
  public:
    DeveloperWindowController() : QorinBaseWindowController("DeveloperWindowController") {}
    ~DeveloperWindowController() override;

    void copyEmail();

  protected:
    void windowDidLoad() override;
};

}  // namespace parvonel
