/*
 * Probes the X desktop over the platform layer's own xcb connection, which must be open before a
 * probe is called. Pixel checks are built on grab, and window lookups on property and atom; these
 * send a request and block for its reply, which frees itself at the end of its scope. waitUntil
 * and pump keep Qt's event loop turning, so windows that live in this same process go on drawing
 * while a test waits. Process and run start other programs with fork and exec, and makeClip goes
 * through run to have ffmpeg write a video.
 */
#include "DesktopProbe.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "window/X11Stacking.h"

namespace probe {

namespace {
// xcb hands out replies from malloc, so they must go back through free. The deleter is a plain
// function pointer, which is why each construction passes &std::free.
template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Interns with only_if_exists 0: a name the server does not know yet is created, so 0 comes back
// only when the request itself fails.
xcb_atom_t atom(const char* name) {
    auto* c = platform::real::x11::connection();
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return r ? r->atom : 0;
}

// The length 4096 counts 32-bit units, so at most 16384 bytes are read and a longer value is cut
// there. A property that is absent or of another type still gives a reply, with an empty value;
// null means the request failed, for example on a window that is gone.
Reply<xcb_get_property_reply_t> property(xcb_window_t w, xcb_atom_t prop, xcb_atom_t type) {
    auto* c = platform::real::x11::connection();
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 4096), nullptr),
        &std::free);
}
}  // namespace

// Reading from the root window includes the visible parts of the windows above it, so the result
// is what the screen shows. The rectangle must lie inside the root, or the server refuses the
// request and the image comes back null.
QImage grab(int x, int y, int width, int height) {
    auto* c = platform::real::x11::connection();
    Reply<xcb_get_image_reply_t> r(
        xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, platform::real::x11::rootWindow(),
                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                          static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
            nullptr),
        &std::free);
    if (!r)
        return {};
    // 24-bit depth in 32-bit pixels, BGRX in memory.
    QImage image(xcb_get_image_data(r.get()), width, height, width * 4, QImage::Format_RGB32);
    // The QImage above only wraps the reply's buffer, which is freed on return; the deep copy is
    // what outlives it.
    return image.copy();
}

// A failed grab gives 0, which compares as black, because near ignores alpha.
QRgb pixel(int x, int y) {
    QImage one = grab(x, y, 1, 1);
    return one.isNull() ? 0 : one.pixel(0, 0);
}

void save(const std::string& name) {
    const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
    const QString path =
        QString::fromStdString(std::string(tmp ? tmp : "/tmp") + "/" + name + ".png");
    auto* screen = QGuiApplication::primaryScreen();
    const QRect all = screen ? screen->virtualGeometry() : QRect(0, 0, 1920, 1080);
    grab(all.x(), all.y(), all.width(), all.height()).save(path);
}

// Samples every fourth column and row, a sixteenth of the pixels, and compares each with the top
// left one rather than with its neighbour, so a slow gradient fails once it drifts beyond the
// tolerance. A null image counts as one colour.
bool isOneColour(const QImage& image, int tolerance) {
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (!near(image.pixel(x, y), first, tolerance))
                return false;
        }
    }
    return true;
}

// Averages over channels, not pixels, on every second column and row: if red is off by 3
// everywhere and the rest agrees, the result is 3 / 3 = 1.
double difference(const QImage& a, const QImage& b) {
    // Images that can't be compared get the largest possible difference. b needs no null check of
    // its own, since it has the size of a non-null a by then.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height(); y += 2) {
        for (int x = 0; x < a.width(); x += 2) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
            n += 3;
        }
    }
    return n ? sum / n : 0;
}

// Each channel must pass by itself and the limit is inclusive: with 40, a red of 215 matches 255
// and 214 does not.
bool near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The window manager keeps this list on the root window. Without the property the value is empty
// and so is the result.
std::vector<xcb_window_t> stacking() {
    auto r = property(platform::real::x11::rootWindow(), atom("_NET_CLIENT_LIST_STACKING"),
                      XCB_ATOM_WINDOW);
    std::vector<xcb_window_t> out;
    if (!r)
        return out;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes and an id takes four: 12 bytes are three windows.
    out.assign(ids, ids + xcb_get_property_value_length(r.get()) / 4);
    return out;
}

// WM_CLASS holds two strings in a row, instance then class, each with a terminating zero. For
// "xterm" and "ProbeTerm" the length is 16, the instance ends at 5 and the class starts at 6. The
// search runs from the bottom of the stack, so the lowest match wins.
xcb_window_t clientNamed(const std::string& name) {
    for (xcb_window_t w : stacking()) {
        auto r = property(w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // A window may close between the reading of the list and this request.
        if (!r)
            continue;
        const char* v = static_cast<const char*>(xcb_get_property_value(r.get()));
        const int len = xcb_get_property_value_length(r.get());
        const std::string instance(v, strnlen(v, static_cast<size_t>(len)));
        const std::string cls = instance.size() + 1 < static_cast<size_t>(len)
                                    ? std::string(v + instance.size() + 1)
                                    : std::string();
        if (instance == name || cls == name)
            return w;
    }
    return 0;
}

std::vector<std::string> atomNames(xcb_window_t window, const char* prop) {
    auto* c = platform::real::x11::connection();
    auto r = property(window, atom(prop), XCB_ATOM_ATOM);
    std::vector<std::string> out;
    if (!r)
        return out;
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(r.get()));
    for (int i = 0; i < xcb_get_property_value_length(r.get()) / 4; ++i) {
        Reply<xcb_get_atom_name_reply_t> n(
            xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr), &std::free);
        // The name in the reply has no terminating zero, so its length has to be passed along.
        if (n)
            out.emplace_back(xcb_get_atom_name_name(n.get()),
                             static_cast<size_t>(xcb_get_atom_name_name_length(n.get())));
    }
    return out;
}

// Accepts any property type, so that CARDINAL and WINDOW values both work. A value shorter than
// four bytes means there is none, which keeps a stored 0 distinct from a missing property.
std::optional<std::uint32_t> cardinal(xcb_window_t window, const char* prop) {
    auto r = property(window, atom(prop), XCB_GET_PROPERTY_TYPE_ANY);
    if (!r || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    return *static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
}

bool overrideRedirect(xcb_window_t window) {
    auto* c = platform::real::x11::connection();
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
        &std::free);
    return r && r->override_redirect;
}

// The condition is tested after each round of events, and once more after the deadline, so
// something that came true during the last sleep still counts and a wait of 0 seconds tests once.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (done())
            return true;
        // processEvents returns at once when nothing is pending; the sleep keeps the loop from
        // spinning.
        usleep(10000);
    }
    return done();
}

// Use this rather than a plain sleep, which would also stop the windows of this process.
void pump(double seconds) {
    waitUntil([] { return false; }, seconds);
}

// args must hold at least the program name, which execvp looks up in PATH. A program that can't be
// started is not reported here: the child just exits with 127.
Process::Process(const std::vector<std::string>& args) {
    pid_ = fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and stream buffers that the
        // child inherited from the test.
        _exit(127);
    }
}

Process::~Process() {
    // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
    // signal.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Blocks until the program has ended, and reaps it so that no zombie stays behind.
        waitpid(pid_, nullptr, 0);
    }
}

// Blocks without running Qt events, so windows of this process stand still meanwhile. The result
// is 127 if the program could not be started and -1 if a signal ended it.
int run(const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns an empty string if ffmpeg fails, so callers can check the path alone. An existing clip
// of that name is overwritten (-y).
std::string makeClip(const std::string& name, const std::string& lavfi, double seconds,
                     const std::vector<std::string>& outputOptions) {
    const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/" + name;
    std::vector<std::string> args = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     lavfi,
                                     "-t",
                                     std::to_string(seconds)};
    // ffmpeg applies options to the next file named, so everything for the output has to stand
    // between the input and the path.
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    for (const char* a :
         {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "10"})
        args.emplace_back(a);
    args.push_back(path);
    return run(args) == 0 ? path : std::string();
}

}  // namespace probe
