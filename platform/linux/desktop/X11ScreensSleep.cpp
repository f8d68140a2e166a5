// The displays' sleep as the X server and logind report it: the screen saver
// coming on (ScreenSaverNotify of the XScreenSaver extension), the monitors
// powered down (DPMS, which sends no events and is read every two seconds),
// and the system going to sleep (logind's PrepareForSleep, which the system
// events already post on the workspace centre). The displays sleep while any
// of them holds and wake when none does.
#include <xcb/dpms.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <QTimer>

#include "XcbEventPump.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"
#include "platform/linux/InputServices.h"

namespace platform::real {

namespace {

constexpr int kDpmsPollMilliseconds = 2'000;

class X11ScreensSleep : public ScreensSleepSource {
  public:
    explicit X11ScreensSleep(NotificationCenter& workspace)
        : workspace_(workspace), pump_([this](const xcb_generic_event_t& e) { handle(e); }) {
        workspace_.addObserver(this, kWorkspaceWillSleepNotification,
                               [this](const Notification&) { update(systemAsleep_, true); });
        workspace_.addObserver(this, kWorkspaceDidWakeNotification,
                               [this](const Notification&) { update(systemAsleep_, false); });
        if (xcb_connection_t* c = pump_.connection()) {
            if (const auto* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
                saver != nullptr && saver->present) {
                saverEvent_ = saver->first_event + XCB_SCREENSAVER_NOTIFY;
                xcb_screensaver_select_input(c, pump_.root(), XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
                xcb_flush(c);
            }
            if (const auto* dpms = xcb_get_extension_data(c, &xcb_dpms_id);
                dpms != nullptr && dpms->present) {
                QObject::connect(&dpmsPoll_, &QTimer::timeout, [this] { readDpms(); });
                dpmsPoll_.start(kDpmsPollMilliseconds);
            }
        }
    }
    ~X11ScreensSleep() override { workspace_.removeObserver(this); }

  private:
    void handle(const xcb_generic_event_t& event) {
        if (saverEvent_ == 0 || (event.response_type & 0x7f) != saverEvent_)
            return;
        const auto& notify = reinterpret_cast<const xcb_screensaver_notify_event_t&>(event);
        // A cycling saver is still on.
        update(saverOn_, notify.state != XCB_SCREENSAVER_STATE_OFF);
    }

    void readDpms() {
        xcb_connection_t* c = pump_.connection();
        if (c == nullptr)
            return;
        auto info = xcbReply(xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr));
        pump_.drain();
        if (info)
            update(monitorsOff_, info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON);
    }

    void update(bool& cause, bool value) {
        const bool before = asleep();
        cause = value;
        if (asleep() == before)
            return;
        const char* name =
            asleep() ? kWorkspaceScreensDidSleepNotification : kWorkspaceScreensDidWakeNotification;
        log(std::string("System event: ") + name);
        workspace_.post(name);
    }
    bool asleep() const { return saverOn_ || monitorsOff_ || systemAsleep_; }

    NotificationCenter& workspace_;
    XcbEventPump pump_;
    QTimer dpmsPoll_;
    std::uint8_t saverEvent_ = 0;
    bool saverOn_ = false;
    bool monitorsOff_ = false;
    bool systemAsleep_ = false;
};

}  // namespace

std::unique_ptr<ScreensSleepSource> makeX11ScreensSleepSource(NotificationCenter& workspace) {
    return std::make_unique<X11ScreensSleep>(workspace);
}

}  // namespace platform::real
