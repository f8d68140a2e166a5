// Starts a command and prints the milliseconds until a picture shows in a
// region of the screen (its pixels stop being all one colour), then ends the
// command: launch to first frame, for run-playback-bench.sh.
//
//   parvonel-first-frame-probe X Y W H COMMAND...
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Whether the region shows more than one colour (beyond a little noise).
bool showsPicture(xcb_connection_t* c, xcb_window_t root, int x, int y, int w, int h) {
    auto* reply = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(w),
                      static_cast<std::uint16_t>(h), ~0u),
        nullptr);
    if (reply == nullptr)
        return false;
    const std::uint8_t* data = xcb_get_image_data(reply);
    const int length = xcb_get_image_data_length(reply);
    int low = 255, high = 0;
    for (int i = 0; i + 3 < length; i += 4) {
        for (int k = 0; k < 3; ++k) {
            low = std::min<int>(low, data[i + k]);
            high = std::max<int>(high, data[i + k]);
        }
    }
    std::free(reply);
    return high - low > 48;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s X Y W H COMMAND...\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0)
        return 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (showsPicture(c, root, x, y, w, h)) {
        std::fprintf(stderr, "the region shows a picture before the start\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    double shownAfter = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
        if (showsPicture(c, root, x, y, w, h)) {
            shownAfter =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    xcb_disconnect(c);
    if (shownAfter < 0) {
        std::printf("timeout\n");
        return 1;
    }
    std::printf("%.0f\n", shownAfter);
    return 0;
}
