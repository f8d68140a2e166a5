// Local event monitors from XInput 2 raw events selected on the root window:
// the server reports every key press and button press to this client without
// taking it from the window that receives it (no grab), so a press that ends
// the in-app screensaver still reaches the program under the pointer.
#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdint>

#include "XcbEventPump.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "platform/linux/InputServices.h"

namespace platform::real {

namespace {

constexpr std::uint32_t kLeftButton = 1;

class XInputEventMonitors : public EventMonitors {
  public:
    XInputEventMonitors() : pump_([this](const xcb_generic_event_t& e) { handle(e); }) {}

  protected:
    void monitoredMaskChanged(std::uint64_t mask) override {
        xcb_connection_t* c = pump_.connection();
        if (c == nullptr || !ready(c))
            return;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t bits;
        } select{};
        select.head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
        select.head.mask_len = 1;
        if (mask & kEventMaskKeyDown)
            select.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
        if (mask & kEventMaskLeftMouseDown)
            select.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        xcb_input_xi_select_events(c, pump_.root(), 1, &select.head);
        xcb_flush(c);
    }

  private:
    // XInput 2.2 announced once per connection (the server sends XI 2 events
    // only to clients that did).
    bool ready(xcb_connection_t* c) {
        if (c == announced_)
            return opcode_ != 0;
        announced_ = c;
        opcode_ = 0;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
        if (extension == nullptr || !extension->present) {
            log("Event monitors: the X server has no XInput extension");
            return false;
        }
        auto version = xcbReply(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        if (!version || version->major_version < 2) {
            log("Event monitors: the X server has no XInput 2");
            return false;
        }
        opcode_ = extension->major_opcode;
        pump_.drain();
        return true;
    }

    void handle(const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (opcode_ == 0 || generic.extension != opcode_)
            return;
        if (generic.event_type == XCB_INPUT_RAW_KEY_PRESS) {
            dispatch(Event{kEventMaskKeyDown});
        } else if (generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
            if (press.detail == kLeftButton)
                dispatch(Event{kEventMaskLeftMouseDown});
        }
    }

    XcbEventPump pump_;
    xcb_connection_t* announced_ = nullptr;
    std::uint8_t opcode_ = 0;
};

}  // namespace

std::unique_ptr<EventMonitors> makeXInputEventMonitors() {
    return std::make_unique<XInputEventMonitors>();
}

}  // namespace platform::real
