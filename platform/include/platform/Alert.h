#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class LayoutWindow;

enum class AlertStyle { Warning = 0, Informational = 1, Critical = 2 };

// Response codes: the first button answers 1000, the second 1001, and so on.
inline constexpr int kAlertFirstButtonReturn = 1000;
inline constexpr int kAlertSecondButtonReturn = 1001;
inline constexpr int kAlertThirdButtonReturn = 1002;
// The alert went away without a button (its window closed).
inline constexpr int kModalResponseAbort = -1001;

// An alert's texts are shown as given (callers localise them); the buttons in
// order from the first, the first being the default one.
struct AlertRequest {
    AlertStyle style = AlertStyle::Warning;
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;  // none: one "OK"
};

// Alerts: as a sheet on a window (window-modal) or, without a window, on their
// own. The completion runs on the main thread with the response code.
class Alerts {
  public:
    virtual ~Alerts() = default;
    virtual void beginSheet(const AlertRequest& alert, LayoutWindow* window,
                            std::function<void(int)> completion) = 0;
};

}  // namespace platform
