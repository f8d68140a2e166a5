// A window of another client for the module to draw into: made red (so an
// unpainted window shows), placed exactly (override-redirect), its id printed.
// Reads commands from stdin: "resize WxH" resizes it, "destroy" destroys it;
// each is answered with a line once the server has it. End of input ends the
// program.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    int width = 400, height = 600, x = 100, y = 100;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d+%d+%d", &width, &height, &x, &y) != 4) {
        std::fprintf(stderr, "usage: saver_test_window WxH+X+Y\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_alloc_color_reply_t* red = xcb_alloc_color_reply(
        c, xcb_alloc_color(c, screen->default_colormap, 0xffff, 0, 0), nullptr);
    const std::uint32_t values[] = {red ? red->pixel : screen->white_pixel, 1};
    std::free(red);
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, window);
    // A round trip: the window exists and is mapped before its id is told.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::cout << window << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        int w = 0, h = 0;
        if (std::sscanf(line.c_str(), "resize %dx%d", &w, &h) == 2) {
            const std::uint32_t size[] = {static_cast<std::uint32_t>(w),
                                          static_cast<std::uint32_t>(h)};
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 size);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::cout << "resized" << std::endl;
        } else if (line == "destroy") {
            xcb_destroy_window(c, window);
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            std::cout << "destroyed" << std::endl;
        }
    }
    xcb_disconnect(c);
    return 0;
}
