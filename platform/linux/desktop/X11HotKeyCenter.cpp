// Function keys grabbed on the root window of Qt's own X connection, so that the
// key presses arrive in Qt's event stream and are picked out by a native event
// filter. A grab is made for each lock-modifier variant so that CapsLock and
// NumLock do not hide the key.
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "XcbConnection.h"
#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

// Turns presses of registered function keys into handler calls carrying the id given at
// registration. The constructor borrows Qt's X connection, reads the keyboard tables and installs
// the object as a native event filter. Registering resolves a function key number to a keycode and
// grabs it, and the filter matches incoming presses against the same list of registrations. When
// the keyboard mapping changes, the tables are read again and the grabs move to the new keycodes.
// Without an X11 Qt application the connection stays null, no filter is installed and registering
// is refused.
constexpr std::uint8_t kKeyPress = 2;
constexpr std::uint8_t kMappingNotify = 34;

class X11HotKeyCenter : public HotKeyCenter, public QAbstractNativeEventFilter {
  public:
    X11HotKeyCenter() {
        if (auto* x11 =
                qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
            connection_ = x11->connection();
            const xcb_setup_t* setup = xcb_get_setup(connection_);
            root_ = xcb_setup_roots_iterator(setup).data->root;
            readKeyboard();
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
    }
    // The application object and Qt's connection are both used here, so they must outlive this
    // object. The connection stays open afterwards, so the ungrabs are flushed rather than left in
    // its output buffer.
    ~X11HotKeyCenter() override {
        if (connection_ == nullptr)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        for (const auto& r : registrations_)
            ungrab(r.keycode);
        xcb_flush(connection_);
    }

    void installHandler(Handler handler) override { handler_ = std::move(handler); }
    bool hasHandler() const override { return static_cast<bool>(handler_); }

    int registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id,
                       HotKeyRef& ref) override {
        const int number = functionKeyNumber(keyCode);
        // Only bare function keys are accepted: the grabs cover lock modifiers alone, and the
        // filter turns down presses with Shift, Control and the like.
        if (connection_ == nullptr || number == 0 || modifiers != 0)
            return kHotKeyBadValue;
        const xcb_keycode_t keycode = keycodeFor(number);
        if (keycode == 0)
            return kHotKeyBadValue;
        // The grab comes before the registration is stored, so that grab() can tell from the list
        // whether an earlier registration already holds this keycode.
        const int status = grab(keycode);
        if (status != kHotKeyNoError)
            return status;
        // References count up from 1 and are independent of the position in the vector, so erasing
        // one entry leaves the others' references valid.
        ref = nextRef_++;
        registrations_.push_back({ref, number, keycode, id});
        return kHotKeyNoError;
    }

    int unregisterHotKey(HotKeyRef ref) override {
        auto it = std::find_if(registrations_.begin(), registrations_.end(),
                               [ref](const Registration& r) { return r.ref == ref; });
        if (it == registrations_.end())
            return kHotKeyBadValue;
        const xcb_keycode_t keycode = it->keycode;
        // The entry goes first so that isRegistered looks only at the remaining ones: with two
        // registrations on one keycode, removing the first leaves the grab in place.
        registrations_.erase(it);
        if (!isRegistered(keycode))
            ungrab(keycode);
        xcb_flush(connection_);
        return kHotKeyNoError;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks an event made by SendEvent; masking it off leaves the plain event
        // code.
        const std::uint8_t kind = event->response_type & 0x7f;
        if (kind == kMappingNotify) {
            remap();
            return false;  // Qt follows the mapping change too
        }
        if (kind != kKeyPress)
            return false;
        auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
        // The low eight bits of the state are the modifiers, the higher ones mouse buttons. With
        // NumLock on Mod2, CapsLock and NumLock give 0x12, which masks to 0 and passes; Control
        // adds 0x04, which remains and refuses the press.
        if (press->event != root_ || (press->state & ~lockMasks() & 0xff) != 0)
            return false;
        // The earliest registration of a keycode wins. The press is consumed even when no handler
        // is installed.
        for (const auto& r : registrations_) {
            if (r.keycode == press->detail) {
                // One press is one event, however many registrations share the key.
                if (handler_)
                    handler_(r.id);
                return true;
            }
        }
        return false;
    }

  private:
    struct Registration {
        HotKeyRef ref;
        // Kept beside the keycode because it survives a mapping change: remap() finds the new
        // keycode from it.
        int number;  // F1 to F12
        xcb_keycode_t keycode;
        HotKeyID id;
    };

    std::uint16_t lockMasks() const { return XCB_MOD_MASK_LOCK | numLockMask_; }

    // X compares a grab's modifiers exactly, so each lock combination needs its own grab. With
    // NumLock on Mod2 the masks are 0, 0x02, 0x10 and 0x12.
    std::vector<std::uint16_t> maskVariants() const {
        return {0, XCB_MOD_MASK_LOCK, numLockMask_,
                static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | numLockMask_)};
    }

    bool isRegistered(xcb_keycode_t keycode) const {
        return std::any_of(registrations_.begin(), registrations_.end(),
                           [keycode](const Registration& r) { return r.keycode == keycode; });
    }

    // Grabs every variant; when another client holds any of them, releases what
    // was taken and answers its error code.
    int grab(xcb_keycode_t keycode) {
        // All requests go out before the first check, so the four grabs share one wait for the
        // server instead of taking one each.
        std::vector<xcb_void_cookie_t> cookies;
        for (const std::uint16_t mask : maskVariants())
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, mask, keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        int status = kHotKeyNoError;
        for (const auto cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                // The first error is the one reported, but the loop goes on, since each cookie has
                // to be checked and each error freed.
                if (status == kHotKeyNoError)
                    status = error->error_code;
                std::free(error);
            }
        }
        // When another registration already uses the keycode, ungrabbing here would take its key
        // away as well.
        if (status != kHotKeyNoError && !isRegistered(keycode))
            ungrab(keycode);
        return status;
    }

    void ungrab(xcb_keycode_t keycode) {
        for (const std::uint16_t mask : maskVariants())
            xcb_ungrab_key(connection_, keycode, root_, mask);
    }

    xcb_keycode_t keycodeFor(int number) const {
        // The keysyms of the function keys are consecutive, so F5 is XK_F1 + 4.
        const xcb_keysym_t keysym = XK_F1 + static_cast<xcb_keysym_t>(number - 1);
        const auto it = std::find(keysyms_.begin(), keysyms_.end(), keysym);
        if (it == keysyms_.end() || perKeycode_ == 0)
            return 0;
        // The table holds perKeycode_ keysyms for each keycode, starting at minKeycode_. With a
        // minimum of 8 and 7 keysyms per keycode, index 413 is row 59 and so keycode 67. The
        // answer 0 can mean "not found" because X keycodes start at 8.
        return static_cast<xcb_keycode_t>(minKeycode_ + (it - keysyms_.begin()) / perKeycode_);
    }

    // The keyboard mapping and which modifier NumLock is, in two round trips.
    void readKeyboard() {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        minKeycode_ = setup->min_keycode;
        // The full range 8 to 255 gives 248, which still fits the request's 8-bit count.
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        const auto mapCookie = xcb_get_keyboard_mapping(connection_, minKeycode_, count);
        const auto modCookie = xcb_get_modifier_mapping(connection_);
        auto map = xcbReply(xcb_get_keyboard_mapping_reply(connection_, mapCookie, nullptr));
        auto mods = xcbReply(xcb_get_modifier_mapping_reply(connection_, modCookie, nullptr));
        keysyms_.clear();
        // If the mapping reply fails, the table stays empty and keycodeFor answers 0 instead of
        // using outdated codes.
        perKeycode_ = 0;
        if (map) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
            keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
            perKeycode_ = map->keysyms_per_keycode;
        }
        numLockMask_ = XCB_MOD_MASK_2;
        if (mods && perKeycode_ > 0) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
            const int perModifier = mods->keycodes_per_modifier;
            // The eight rows are Shift, Lock, Control and Mod1 to Mod5, in the bit order of the
            // modifier masks: row 4 gives 1 << 4 = 0x10, which is Mod2.
            for (int m = 0; m < 8; ++m) {
                for (int k = 0; k < perModifier; ++k) {
                    const xcb_keycode_t code = codes[m * perModifier + k];
                    // Unused slots hold 0. Skipping them also keeps the subtraction below from
                    // going negative.
                    if (code < minKeycode_)
                        continue;
                    const std::size_t at = static_cast<std::size_t>(code - minKeycode_) *
                                           static_cast<std::size_t>(perKeycode_);
                    if (at < keysyms_.size() && keysyms_[at] == XK_Num_Lock)
                        numLockMask_ = static_cast<std::uint16_t>(1u << m);
                }
            }
        }
    }

    // After a keyboard-mapping change the function keys may sit on other codes:
    // release the old grabs and grab again.
    void remap() {
        // Must come before readKeyboard(): the server knows the old grabs by the old keycodes and
        // the old NumLock mask, and both are about to be overwritten.
        for (const auto& r : registrations_)
            ungrab(r.keycode);
        readKeyboard();
        for (auto& r : registrations_)
            r.keycode = keycodeFor(r.number);
        for (const auto& r : registrations_) {
            // 0 means that the new mapping lacks this key, and in a grab request it would stand
            // for any key. The registration stays, so a later mapping can bring the key back.
            if (r.keycode != 0)
                grab(r.keycode);
        }
        xcb_flush(connection_);
    }

    // Owned by Qt and not closed here; null when Qt does not run on X11.
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::vector<xcb_keysym_t> keysyms_;
    std::uint8_t perKeycode_ = 0;
    xcb_keycode_t minKeycode_ = 0;
    std::uint16_t numLockMask_ = XCB_MOD_MASK_2;
    std::vector<Registration> registrations_;
    Handler handler_;
    HotKeyRef nextRef_ = 1;
};

}  // namespace

std::unique_ptr<HotKeyCenter> makeX11HotKeyCenter() {
    return std::make_unique<X11HotKeyCenter>();
}

}  // namespace platform::real
