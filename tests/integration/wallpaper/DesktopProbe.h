#pragma once

#include <xcb/xcb.h>

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a test sees of the X desktop: pixels of the root window, the window
// manager's stacking order and window properties; and a way to wait for the
// desktop while Qt and mpv run.
namespace probe {

QImage grab(int x, int y, int width, int height);
QRgb pixel(int x, int y);
// Saves a picture of the whole screen in $HEADLESS_DESKTOP_TMP (to look at a failure).
void save(const std::string& name);
// Whether every pixel of the image lies within `tolerance` of its first one.
bool isOneColour(const QImage& image, int tolerance = 6);
// Mean absolute difference of two images of the same size, 0–255.
double difference(const QImage& a, const QImage& b);
bool near(QRgb actual, QRgb expected, int tolerance = 40);

// Managed windows, bottom to top.
std::vector<xcb_window_t> stacking();
// The managed client whose WM_CLASS instance or class is `name` (0: none).
xcb_window_t clientNamed(const std::string& name);
std::vector<std::string> atomNames(xcb_window_t window, const char* property);
bool overrideRedirect(xcb_window_t window);
// The first 32-bit value of a CARDINAL or WINDOW property (nullopt: none).
std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* property);

// Runs Qt's event loop until `done` is true or `seconds` pass.
bool waitUntil(const std::function<bool()>& done, double seconds);
void pump(double seconds);

// Starts a program (argument list, no shell) and ends it with the test.
class Process {
  public:
    explicit Process(const std::vector<std::string>& args);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    int pid() const { return pid_; }

  private:
    int pid_ = -1;
};

// Runs a program (argument list, no shell) to its end; its exit status.
int run(const std::vector<std::string>& args);

// Makes a test clip with ffmpeg's lavfi sources; returns its path.
// Output options (filters, metadata) go before the file name.
std::string makeClip(const std::string& name, const std::string& lavfi, double seconds,
                     const std::vector<std::string>& outputOptions = {});

}  // namespace probe
