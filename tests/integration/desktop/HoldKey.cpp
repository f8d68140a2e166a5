// Holds a function key grabbed on the root window, as another program would,
// until it is killed: hold-key F7
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] != 'F') {
        std::fprintf(stderr, "usage: hold-key F<n>\n");
        return 2;
    }
    const int n = std::atoi(argv[1] + 1);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (n < 1 || n > 12 || xcb_connection_has_error(c))
        return 1;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    // X keycodes start at 8 or higher and end at 255 at most, so the count is at most 248 and fits
    // the 8-bit request field.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
    if (map == nullptr)
        return 1;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int length = xcb_get_keyboard_mapping_keysyms_length(map);
    const xcb_keysym_t wanted = 0xffbe + static_cast<xcb_keysym_t>(n - 1);  // XK_F1 + n - 1
    xcb_keycode_t keycode = 0;
    // The reply is one flat table with keysyms_per_keycode entries for each keycode. With
    // min_keycode 8 and 7 entries each, index 417 gives 8 + 59 = keycode 67. Zero can stand for
    // "not found" because it is below every valid keycode.
    for (int i = 0; i < length && keycode == 0; ++i) {
        if (syms[i] == wanted)
            keycode = static_cast<xcb_keycode_t>(setup->min_keycode + i / map->keysyms_per_keycode);
    }
    std::free(map);
    if (keycode == 0)
        return 1;
    // The modifier mask 0 grabs the key only when pressed with no modifier. The checked form waits
    // for the server's verdict, so a key already grabbed by another client ends in exit code 1.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, root, 0, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    if (error != nullptr)
        return 1;
    // Printed only once the grab is in place, and flushed because stdout to a pipe is buffered and
    // this process does not exit by itself.
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
