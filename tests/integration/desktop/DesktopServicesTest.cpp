// Runs inside headless-desktop.sh: Xvfb with two 1920x1080 monitors, openbox.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "platform/linux/DesktopServices.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::real;

// More property changes than the kept list sorts through in one call.
constexpr int kMostEventsForTest = 600;

// Lets the event loop run until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    // With a condition that stays false this is a plain pause that keeps the event loop running;
    // the hot key tests use it so to show that nothing arrives.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        // Events go first, since objects under test may need them before the condition can change.
        // The call returns early when none are waiting, hence the sleep below, which keeps the
        // loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        QThread::msleep(20);
    }
    // One more look, as the condition may have come true during the last sleep.
    return condition();
}

bool run(const QString& program, const QStringList& arguments) {
    // Blocks until the program ends. A program that cannot be started or crashes gives a negative
    // code, so a missing tool also reads as false.
    return QProcess::execute(program, arguments) == 0;
}

fs::path scratch() {
    const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
    // The temporary path lives until the end of this statement, long enough for fs::path to copy
    // its characters. The folder is shared by the tests below, so their file names must differ.
    fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().c_str()) / "desktop-services";
    fs::create_directories(dir);
    return dir;
}

// An xterm of its own, killed when the test ends.
class Xterm {
  public:
    explicit Xterm(const QStringList& extra = {}) {
        // The title is what wmctrl and xdotool search for; the window list is searched for the
        // class name "XTerm" instead.
        process_.start("xterm", QStringList{"-title", "probe"} + extra);
        // Only the process is known to run after this. Its window appears later, so callers must
        // still wait for it.
        process_.waitForStarted();
    }
    ~Xterm() {
        // Killing the process closes its X connection, which removes the window. The wait collects
        // the process before QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(2000);
    }
    qint64 pid() const { return process_.processId(); }

  private:
    QProcess process_;
};

// The result points into the list passed in, so it is valid only while that list lives unchanged.
// With several windows of one owner the first is returned.
const WindowInfo* findOwner(const std::vector<WindowInfo>& list, const std::string& owner) {
    for (const auto& w : list) {
        if (w.ownerName == owner)
            return &w;
    }
    return nullptr;
}

TEST(WindowList, ReportsOrdinaryWindowsOnTheCurrentDesktopOnly) {
    auto list = makeX11WindowList("Parvonel");
    std::vector<WindowInfo> windows;
    // Refreshes windows as a side effect, which leaves earlier pointers from findOwner dangling.
    // They have to be used before the next call.
    auto xtermShown = [&] {
        windows = list->copyOnScreenWindows();
        return findOwner(windows, "XTerm") != nullptr;
    };
    {
        Xterm xterm;
        ASSERT_TRUE(waitFor(xtermShown));
        const WindowInfo* info = findOwner(windows, "XTerm");
        EXPECT_EQ(info->layer, 0);
        EXPECT_GT(info->bounds.width, 0);
        EXPECT_GT(info->bounds.height, 0);

        // Full screen: the monitor's rectangle in root coordinates.
        ASSERT_TRUE(run("wmctrl", {"-r", "probe", "-b", "add,fullscreen"}));
        // wmctrl only sends a request. The window manager acts on it later, so the result is
        // polled.
        EXPECT_TRUE(waitFor([&] {
            windows = list->copyOnScreenWindows();
            const WindowInfo* w = findOwner(windows, "XTerm");
            return w && w->bounds == Rect{0, 0, 1920, 1080};
        }));

        // Another virtual desktop: not on screen.
        ASSERT_TRUE(run("wmctrl", {"-n", "2"}));
        ASSERT_TRUE(run("wmctrl", {"-r", "probe", "-t", "1"}));
        EXPECT_TRUE(waitFor([&] { return !xtermShown(); }));
        ASSERT_TRUE(run("wmctrl", {"-r", "probe", "-t", "0"}));
        EXPECT_TRUE(waitFor(xtermShown));

        // Minimised: not on screen.
        ASSERT_TRUE(run("xdotool", {"search", "--name", "probe", "windowminimize"}));
        EXPECT_TRUE(waitFor([&] { return !xtermShown(); }));
    }
    // The block's end has killed the xterm, so its window must drop out of the list.
    EXPECT_TRUE(waitFor([&] { return !xtermShown(); }));
}

TEST(WindowList, NamesThisProgramsWindowsByItsOwnName) {
    // The name given here is what the list must report for windows of this very process.
    auto list = makeX11WindowList("Parvonel");
    QWindow window;
    window.resize(300, 200);
    window.show();
    std::vector<WindowInfo> windows;
    EXPECT_TRUE(waitFor([&] {
        windows = list->copyOnScreenWindows();
        return findOwner(windows, "Parvonel") != nullptr;
    }));
    window.hide();
    EXPECT_TRUE(
        waitFor([&] { return findOwner(list->copyOnScreenWindows(), "Parvonel") == nullptr; }));
}

// Plain X windows of another client, changed the way programs and users do.
class ProbeWindows {
  public:
    // A connection of its own, apart from Qt's, makes the server treat these windows as another
    // client's. The null arguments select the display named by DISPLAY.
    ProbeWindows() : c_(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        white_ = screen->white_pixel;
        visual_ = screen->root_visual;
    }
    ~ProbeWindows() { xcb_disconnect(c_); }

    // The 0 asks the server to create the atom if it does not exist yet. Replies from xcb are
    // allocated with malloc and belong to the caller.
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    }
    // A mapped window named by its WM_CLASS, of the given EWMH type (none: untyped).
    xcb_window_t create(const std::string& className, const std::string& type, int x, int y) {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {white_};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), 320, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          visual_, XCB_CW_BACK_PIXEL, values);
        // WM_CLASS holds two strings, instance then class, each ended by a zero byte. For
        // "TypeMENU" that is 5 + 1 + 8 + 1 = 15 bytes. The zero is added as a one-character string
        // because a literal would end at it.
        const std::string wmClass = "probe" + std::string(1, '\0') + className + '\0';
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        // The type is set before the window is mapped, since the window manager looks at it when
        // it takes the window over.
        if (!type.empty()) {
            const xcb_atom_t t = atom("_NET_WM_WINDOW_TYPE_" + type);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"),
                                XCB_ATOM_ATOM, 32, 1, &t);
        }
        xcb_map_window(c_, w);
        sync();
        return w;
    }
    void map(xcb_window_t w) { xcb_map_window(c_, w), sync(); }
    void unmap(xcb_window_t w) { xcb_unmap_window(c_, w), sync(); }
    void destroy(xcb_window_t w) { xcb_destroy_window(c_, w), sync(); }
    // The values must follow the order of the mask's bits, one for each bit set: x before y, width
    // before height.
    void configure(xcb_window_t w, std::uint16_t mask, std::vector<std::uint32_t> values) {
        xcb_configure_window(c_, w, mask, values.data());
        sync();
    }
    // A request to the window manager about a window (or the root).
    void ask(xcb_window_t w, const std::string& type, std::array<std::uint32_t, 5> data) {
        // The window manager listens on the root window, so the message is sent there with the
        // substructure masks, while e.window names the window it is about. This is the way EWMH
        // asks for such requests.
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = w;
        e.type = atom(type);
        std::copy(data.begin(), data.end(), e.data.data32);
        xcb_send_event(c_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        sync();
    }
    void toggleState(xcb_window_t w, const std::string& state) {
        // The leading 2 means toggle, so the same call turns a state on and later off. The 1 marks
        // the request as coming from an ordinary application.
        ask(w, "_NET_WM_STATE", {2, atom("_NET_WM_STATE_" + state), 0, 1, 0});
    }
    void touch(xcb_window_t w, int times) {
        // Each write raises a property event even though the text stays the same.
        for (int i = 0; i < times; ++i)
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                4, "name");
        sync();
    }
    xcb_window_t root() const { return root_; }

    // Nothing bigger than a pixel on screen any more: the window manager's
    // popups (the desktop's name, a frame closing) are gone too.
    bool screenClear() {
        auto tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        // A failed query counts as not clear, so a polling caller tries again.
        if (tree == nullptr)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        bool clear = true;
        for (int i = 0; i < xcb_query_tree_children_length(tree) && clear; ++i) {
            auto* attributes = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
            // A child may vanish between the tree query and these two requests. Its replies are
            // then null, and it counts as gone.
            clear = !(attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                      geometry->width > 1 && geometry->height > 1);
            std::free(attributes);
            std::free(geometry);
        }
        std::free(tree);
        return clear;
    }

  private:
    // The server handles one connection's requests in order, so once this reply is back the
    // earlier ones have been carried out. It does not wait for the window manager, which may still
    // be acting on what it was sent.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_;
    std::uint32_t white_;
    xcb_visualid_t visual_;
};

bool sameWindows(const std::vector<WindowInfo>& a, const std::vector<WindowInfo>& b) {
    // Compares position by position, so the order of the windows counts too. Lists of different
    // length are unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.ownerName == y.ownerName && x.layer == y.layer && x.bounds == y.bounds;
    });
}

TEST(WindowList, DialogsCountLikeOrdinaryWindowsWhileMenusFloatAndDocksAreLeftOut) {
    struct Case {
        std::string type;
        std::optional<int> layer;  // none: not in the list
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"NORMAL", 0},
        {"DIALOG", 0},
        {"UTILITY", 0},
        {"SPLASH", 0},
        {"TOOLBAR", 0},
        {"MENU", 3},
        {"POPUP_MENU", 3},
        {"TOOLTIP", 3},
        {"NOTIFICATION", 3},
        {"DOCK", std::nullopt},
        {"DESKTOP", std::nullopt},
    };
    ProbeWindows probes;
    std::vector<xcb_window_t> windows;
    // The type is part of the class name, so each window can be found by its own owner name,
    // "TypeMENU" for instance. The untyped one is plain "Type".
    for (std::size_t i = 0; i < cases.size(); ++i)
        windows.push_back(probes.create("Type" + cases[i].type, cases[i].type,
                                        static_cast<int>(40 * i), static_cast<int>(30 * i)));
    // Both ways of building the list must give the same answers. The windows exist before either
    // list is made, so the one kept by events has to find them without having seen them created.
    for (const auto updates :
         {WindowListUpdates::KeptByEvents, WindowListUpdates::FullQueryEachCall}) {
        auto list = makeX11WindowList("Parvonel", updates);
        std::vector<WindowInfo> shown;
        // Waits only for the types that should be listed, because the absence of a dock or desktop
        // gives nothing to wait for. Those are checked once the others have appeared.
        ASSERT_TRUE(waitFor([&] {
            shown = list->copyOnScreenWindows();
            return std::all_of(cases.begin(), cases.end(), [&](const Case& c) {
                return !c.layer || findOwner(shown, "Type" + c.type) != nullptr;
            });
        }));
        for (const Case& c : cases) {
            const WindowInfo* info = findOwner(shown, "Type" + c.type);
            if (!c.layer) {
                EXPECT_EQ(info, nullptr) << c.type;
                continue;
            }
            ASSERT_NE(info, nullptr) << c.type;
            EXPECT_EQ(info->layer, *c.layer) << c.type;
        }
    }
    // Destroyed here and not left to the closing connection, so that the wait below can see the
    // screen become clear.
    for (const xcb_window_t w : windows)
        probes.destroy(w);
    // Openbox may still show a popup of the last change; a loaded machine is slow.
    EXPECT_TRUE(waitFor([&] { return probes.screenClear(); }, 20000));
}

// The list kept by events against a full query after each of several hundred
// random changes: they may differ only while the window manager is acting.
TEST(WindowList, KeptListAgreesWithAFullQueryAfterRandomChanges) {
    ProbeWindows probes;
    // Two desktops give the steps that switch desktop or move a window somewhere to go.
    probes.ask(probes.root(), "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0});
    auto kept = makeX11WindowList("Parvonel");
    auto full = makeX11WindowList("Parvonel", WindowListUpdates::FullQueryEachCall);
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 6; ++i)
        windows.push_back(
            probes.create("Random" + std::to_string(i), i == 5 ? "DIALOG" : "", 100 * i, 60 * i));
    // What this test last asked for, not what is on screen. It only decides whether case 0 maps or
    // unmaps a window.
    std::vector<bool> mapped(windows.size(), true);
    // A fixed seed repeats the same picks on each run with the same standard library, so a failing
    // step can be found again.
    std::mt19937 random(17);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    int disagreements = 0;
    int stepsWithWindows = 0;
    for (int step = 0; step < 300; ++step) {
        const std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(windows.size())));
        const xcb_window_t w = windows[i];
        // Ten equally likely values for nine named cases: the remaining 9 goes to the default
        // branch, the flood of events.
        switch (pick(10)) {
            case 0:
                mapped[i] ? probes.unmap(w) : probes.map(w);
                mapped[i] = !mapped[i];
                break;
            case 1:
                // Positions reach x 1599 and y 899, so a wide window can cross from the first
                // monitor to the second, which starts at x 1920.
                probes.configure(w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                                 {static_cast<std::uint32_t>(pick(1600)),
                                  static_cast<std::uint32_t>(pick(900))});
                break;
            case 2:
                // Sizes run from 50 to 849 wide and 50 to 649 high, so no window shrinks to
                // nothing.
                probes.configure(w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 {static_cast<std::uint32_t>(50 + pick(800)),
                                  static_cast<std::uint32_t>(50 + pick(600))});
                break;
            case 3:
                probes.toggleState(w, "FULLSCREEN");
                break;
            case 4:
                probes.ask(probes.root(), "_NET_CURRENT_DESKTOP",
                           {static_cast<std::uint32_t>(pick(2)), 0, 0, 0, 0});
                break;
            case 5:
                // The 2 after the desktop number marks the request as made directly by the user,
                // as a pager does.
                probes.ask(w, "_NET_WM_DESKTOP", {static_cast<std::uint32_t>(pick(2)), 2, 0, 0, 0});
                break;
            case 6:
                // With no sibling named, the window goes to the top or the bottom of the whole
                // stack.
                probes.configure(w, XCB_CONFIG_WINDOW_STACK_MODE,
                                 {static_cast<std::uint32_t>(pick(2) ? XCB_STACK_MODE_ABOVE
                                                                     : XCB_STACK_MODE_BELOW)});
                break;
            case 7:
                probes.toggleState(w, "ABOVE");
                break;
            case 8:
                probes.ask(w, "WM_CHANGE_STATE", {3, 0, 0, 0, 0});  // minimise
                // Noted as unmapped, so the next case 0 for this window maps it, which brings it
                // back from its minimised state.
                mapped[i] = false;
                break;
            default:
                probes.touch(w, kMostEventsForTest);  // a flood of events
                break;
        }
        // The two lists are read one after the other, and the window manager may act in between. A
        // difference here is therefore only counted, and fails the test if it lasts.
        auto a = kept->copyOnScreenWindows();
        auto b = full->copyOnScreenWindows();
        if (sameWindows(a, b)) {
            // Two empty lists also agree but prove little, so only steps with windows shown are
            // counted.
            stepsWithWindows += a.empty() ? 0 : 1;
            continue;
        }
        ++disagreements;
        // Both lists are read again on each try, so they must agree with each other at one moment,
        // not with the older copies.
        EXPECT_TRUE(waitFor(
            [&] {
                a = kept->copyOnScreenWindows();
                b = full->copyOnScreenWindows();
                return sameWindows(a, b);
            },
            2000))
            << "step " << step << ": " << a.size() << " against " << b.size() << " windows";
    }
    EXPECT_GE(stepsWithWindows, 30);  // the lists compared were not all empty
    std::printf(
        "kept list and full query differed for a moment after %d of 300 changes "
        "(%d with windows on screen)\n",
        disagreements, stepsWithWindows);
    // Back to the first desktop, as the other tests expect it.
    probes.ask(probes.root(), "_NET_CURRENT_DESKTOP", {0, 0, 0, 0, 0});
    for (const xcb_window_t w : windows)
        probes.destroy(w);
    // Openbox may still show a popup of the last change; a loaded machine is slow.
    EXPECT_TRUE(waitFor([&] { return probes.screenClear(); }, 20000));
}

TEST(InputIdleTime, CountsFromTheLastInputEvent) {
    auto idle = makeX11InputIdleTime();
    ASSERT_TRUE(run("xdotool", {"mousemove", "100", "100"}));
    // The pointer moves sent by xdotool must count as input, so the idle time starts again near
    // zero.
    EXPECT_LT(idle->secondsSinceLastInputEvent(), 1.0);
    // Lets the idle time grow past the 1.0 used as the limit below; without that the last check
    // would pass even if the second move were ignored.
    EXPECT_TRUE(waitFor([&] { return idle->secondsSinceLastInputEvent() >= 1.2; }, 3000));
    ASSERT_TRUE(run("xdotool", {"mousemove", "200", "200"}));
    EXPECT_LT(idle->secondsSinceLastInputEvent(), 1.0);
}

void writeSupply(const fs::path& root, const std::string& name,
                 const std::map<std::string, std::string>& files) {
    // Copies the layout of the kernel's power supply folder: one folder for each supply, one small
    // file for each attribute, the value followed by a newline.
    fs::create_directories(root / name);
    for (const auto& [file, value] : files)
        std::ofstream(root / name / file) << value << "\n";
}

TEST(PowerSource, MainsUnlessASystemBatteryDischarges) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::map<std::string, std::string>>> supplies;
        double expected;
    };
    const std::map<std::string, std::string> ac0 = {{"type", "Mains"}, {"online", "0"}};
    const std::map<std::string, std::string> ac1 = {{"type", "Mains"}, {"online", "1"}};
    const std::map<std::string, std::string> usb1 = {{"type", "USB"}, {"online", "1"}};
    // 30000000 of energy used at 10000000 of power lasts 3 hours, the 3 * 3600 seconds expected
    // below.
    const std::map<std::string, std::string> discharging = {{"type", "Battery"},
                                                            {"status", "Discharging"},
                                                            {"energy_now", "30000000"},
                                                            {"power_now", "10000000"}};
    const std::map<std::string, std::string> estimating = {{"type", "Battery"},
                                                           {"status", "Discharging"}};
    const std::map<std::string, std::string> charging = {{"type", "Battery"},
                                                         {"status", "Charging"}};
    // The same discharging battery apart from its scope, so the scope alone must be why it is
    // ignored.
    std::map<std::string, std::string> mouse = discharging;
    mouse["scope"] = "Device";
    // The supplies are weighed together: the discharging battery counts only while no mains or USB
    // supply is online. Without energy and power figures it gives the unknown value and not a
    // number.
    const std::vector<Case> cases = {
        {"nothing at all", {}, kTimeRemainingUnlimited},
        {"mains online", {{"AC", ac1}, {"BAT0", discharging}}, kTimeRemainingUnlimited},
        {"usb online", {{"USB", usb1}, {"BAT0", discharging}}, kTimeRemainingUnlimited},
        {"battery discharging", {{"AC", ac0}, {"BAT0", discharging}}, 3 * 3600.0},
        {"battery without an estimate", {{"AC", ac0}, {"BAT0", estimating}}, kTimeRemainingUnknown},
        {"battery charging", {{"AC", ac0}, {"BAT0", charging}}, kTimeRemainingUnlimited},
        {"only a mouse battery",
         {{"AC", ac0}, {"hidpp_battery_0", mouse}},
         kTimeRemainingUnlimited},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path root = scratch() / ("power-" + std::to_string(n++));
        // The scratch folder can outlive a run, and a supply left from an earlier one would change
        // the result.
        fs::remove_all(root);
        fs::create_directories(root);
        for (const auto& [name, files] : c.supplies)
            writeSupply(root, name, files);
        EXPECT_DOUBLE_EQ(makeSysfsPowerSource(root)->timeRemainingEstimate(), c.expected) << c.what;
    }
    // A missing folder must give the same answer as an empty one, not an error.
    EXPECT_EQ(makeSysfsPowerSource(scratch() / "missing")->timeRemainingEstimate(),
              kTimeRemainingUnlimited);
}

// A second X client, to hold a key as another program would.
class OtherClient {
  public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    void grab(xcb_keycode_t keycode) {
        // The modifier mask is 0, so this takes the key pressed alone. X lets only one client hold
        // a given key and modifier pair, and a second one gets an access error.
        xcb_grab_key(connection_, 1, root_, 0, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Makes sure that the grab is in force before the test tries to register the same key.
        xcb_aux_sync();
    }

  private:
    void xcb_aux_sync() {
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

xcb_keycode_t keycodeOf(const char* keyName) {
    QProcess xmodmap;
    // xmodmap prints lines such as "keycode  73 = F7 F7", from which 73 is taken. The -w stops
    // "F1" from matching "F10". X keycodes start at 8, so 0 can stand for not found.
    xmodmap.start("sh", {"-c", QString("xmodmap -pke | grep -w '%1' | head -1").arg(keyName)});
    xmodmap.waitForFinished();
    const QString line = QString::fromLocal8Bit(xmodmap.readAllStandardOutput());
    const auto match = QRegularExpression(R"(keycode\s+(\d+)\s*=)").match(line);
    return static_cast<xcb_keycode_t>(match.hasMatch() ? match.captured(1).toInt() : 0);
}

TEST(HotKeys, PlainFunctionKeysReachTheHandlerWithAnyLockState) {
    auto center = makeX11HotKeyCenter();
    std::vector<std::uint32_t> ids;
    center->installHandler([&](const HotKeyID& id) {
        ids.push_back(id.id);
        return 0;
    });
    HotKeyRef ref = 0;
    // The 2 is this key's id, which must come back to the handler when the key is pressed.
    ASSERT_EQ(center->registerHotKey(kVK_F2, 0, {0x686F746B, 2}, ref), kHotKeyNoError);
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    EXPECT_TRUE(waitFor([&] { return ids.size() == 1; }));
    EXPECT_EQ(ids, std::vector<std::uint32_t>{2});

    // To X, Caps Lock is a modifier like any other, so a grab for the bare key alone would miss F2
    // while it is on. The second press switches it off again for the tests that follow.
    ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    EXPECT_TRUE(waitFor([&] { return ids.size() == 2; }));

    // A modifier makes it another key, which stays with the system.
    ASSERT_TRUE(run("xdotool", {"key", "shift+F2"}));
    // That nothing happens can only be shown by waiting a while, with the event loop running so
    // that a wrong call would be seen.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ids.size(), 2u);

    ASSERT_EQ(center->unregisterHotKey(ref), kHotKeyNoError);
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ids.size(), 2u);
    // The reference was used up by the first call, so a second one must be refused.
    EXPECT_EQ(center->unregisterHotKey(ref), kHotKeyBadValue);
}

TEST(HotKeys, AKeyHeldByAnotherClientFailsWithBadAccess) {
    OtherClient other;
    const xcb_keycode_t f7 = keycodeOf("F7");
    ASSERT_NE(f7, 0);
    other.grab(f7);
    auto center = makeX11HotKeyCenter();
    center->installHandler([](const HotKeyID&) { return 0; });
    HotKeyRef ref = 0;
    EXPECT_EQ(center->registerHotKey(kVK_F7, 0, {0x686F746B, 7}, ref), kHotKeyBadAccess);
    // A failed registration leaves the reference at 0, and the next line shows that the same
    // center can still take another key.
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(center->registerHotKey(kVK_F8, 0, {0x686F746B, 8}, ref), kHotKeyNoError);
    EXPECT_EQ(center->registerHotKey(0, 0, {0x686F746B, 0}, ref), kHotKeyBadValue);
}

std::string writePicture(const char* name, QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    // JPEG is lossy, so the colour may come back slightly changed; near() allows for that.
    image.fill(color);
    const fs::path path = scratch() / name;
    image.save(QString::fromStdString(path.string()), "JPEG", 95);
    return path.string();
}

QColor rootPixel(int x, int y) {
    QProcess import;
    import.start("convert",
                 {"x:root[1x1+" + QString::number(x) + "+" + QString::number(y) + "]", "-format",
                  "%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]", "info:"});
    import.waitForFinished();
    // convert reads a single pixel of the root window as a separate program and prints it as three
    // numbers from 0 to 255. Other output gives an invalid colour, whose parts are 0, and that is
    // near none of the colours tested here.
    const QStringList rgb = QString::fromLocal8Bit(import.readAllStandardOutput()).split(',');
    if (rgb.size() != 3)
        return {};
    return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
}

bool near(QColor a, QColor b) {
    // Each channel may be off by up to 11, so 200 read back as 195 passes.
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

TEST(DesktopPicture, EachMonitorShowsItsOwnPicture) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    auto picture = makeX11DesktopPicture();
    // Half the monitor's size in each direction, so the red point checked at 1900,1070 is reached
    // only if the picture is scaled up.
    const std::string red = writePicture("red.jpeg", QColor(200, 30, 30), {960, 540});
    const std::string blue = writePicture("blue.jpeg", QColor(30, 40, 200), {1920, 1080});
    ASSERT_TRUE(picture->setDesktopImage(red, 0));
    ASSERT_TRUE(picture->setDesktopImage(blue, 1));
    for (const auto& [x, y] : {std::pair{5, 5}, {1900, 1070}, {960, 540}})
        EXPECT_TRUE(near(rootPixel(x, y), QColor(200, 30, 30))) << x << "," << y;
    // The second monitor starts at x 1920, so 1925 is 5 pixels into it and 3830 is near its right
    // edge.
    for (const auto& [x, y] : {std::pair{1925, 5}, {3830, 1070}})
        EXPECT_TRUE(near(rootPixel(x, y), QColor(30, 40, 200))) << x << "," << y;

    // Setting one monitor again keeps the other's picture.
    const std::string green = writePicture("green.jpeg", QColor(20, 180, 40), {1920, 1080});
    ASSERT_TRUE(picture->setDesktopImage(green, 0));
    EXPECT_TRUE(near(rootPixel(100, 100), QColor(20, 180, 40)));
    EXPECT_TRUE(near(rootPixel(2000, 100), QColor(30, 40, 200)));

    EXPECT_FALSE(picture->setDesktopImage((scratch() / "missing.jpeg").string(), 0));
    // With two monitors the valid indexes are 0 and 1. Neither failed call may change what is
    // shown, which the next line checks.
    EXPECT_FALSE(picture->setDesktopImage(green, 2));
    EXPECT_TRUE(near(rootPixel(100, 100), QColor(20, 180, 40)));
}

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string because setenv may overwrite the memory that
        // getenv points to.
        if (const char* old = std::getenv(name))
            previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again, which differs from leaving it empty.
    ~ScopedEnvironment() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would put the old value back a second time, perhaps while the original still needs
    // the new one.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> previous_;
};

// Every "KEY VALUE" a stand-in gsettings was given for
// "gsettings set org.gnome.desktop.background KEY VALUE", read from its log
// (the calls run side by side, so in any order).
std::set<std::pair<std::string, std::string>> gnomeBackground(const fs::path& log) {
    std::set<std::pair<std::string, std::string>> values;
    std::ifstream in(log);
    std::string verb, schema, key, value;
    // Reads four words for each call, so a value with a blank in it would shift all that follow.
    // File URLs are fully encoded and have none.
    while (in >> verb >> schema >> key >> value) {
        if (verb == "set" && schema == "org.gnome.desktop.background")
            values.emplace(key, value);
    }
    return values;
}

TEST(DesktopPicture, GnomeGetsEveryMonitorsPictureSpannedInOneImage) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    const fs::path bin = scratch() / "gnome-bin";
    const fs::path log = scratch() / "gsettings.log";
    fs::create_directories(bin);
    fs::remove(log);
    {
        // The block closes the file, which writes out its text, before anything can run the
        // script.
        std::ofstream script(bin / "gsettings");
        script << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
    }
    fs::permissions(bin / "gsettings", fs::perms::owner_all);
    // Both variables are set before the picture object is made, so it sees them whether it reads
    // them then or later.
    ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    ScopedEnvironment path("PATH", bin.string() + ":" + std::getenv("PATH"));

    auto picture = makeX11DesktopPicture();
    const std::string red = writePicture("gnome-red.jpeg", QColor(200, 30, 30), {1920, 1080});
    const std::string blue = writePicture("gnome-blue.jpeg", QColor(30, 40, 200), {1920, 1080});
    ASSERT_TRUE(picture->setDesktopImage(red, 0));
    ASSERT_TRUE(picture->setDesktopImage(blue, 1));

    // The second call's composition holds both pictures.
    const std::string uri =
        QUrl::fromLocalFile(QString::fromStdString((scratch() / "spanned-desktop-b.jpeg").string()))
            .toString(QUrl::FullyEncoded)
            .toStdString();
    std::set<std::pair<std::string, std::string>> values;
    // The log is filled by separate processes that may finish after setDesktopImage returns, so it
    // is polled until both the light and the dark key name the image expected beside the source
    // pictures.
    EXPECT_TRUE(waitFor([&] {
        values = gnomeBackground(log);
        return values.count({"picture-uri", uri}) && values.count({"picture-uri-dark", uri});
    }));
    EXPECT_TRUE(values.count({"picture-options", "spanned"}));
    // Covers the values logged by both calls: none may name a single monitor's picture directly.
    for (const auto& [key, value] : values)
        EXPECT_TRUE(key == "picture-options" || value.find("spanned-desktop-") != std::string::npos)
            << key << " " << value;
    const QString file = QUrl(QString::fromStdString(uri)).toLocalFile();
    const QImage spanned(file);
    ASSERT_FALSE(spanned.isNull()) << file.toStdString();
    // Two monitors of 1920 side by side make 3840, at the height of one.
    EXPECT_EQ(spanned.size(), QSize(3840, 1080));
    for (const auto& [x, y] : {std::pair{5, 5}, {1900, 1070}})
        EXPECT_TRUE(near(spanned.pixelColor(x, y), QColor(200, 30, 30))) << x << "," << y;
    for (const auto& [x, y] : {std::pair{1925, 5}, {3830, 1070}})
        EXPECT_TRUE(near(spanned.pixelColor(x, y), QColor(30, 40, 200))) << x << "," << y;
}

}  // namespace

int main(int argc, char** argv) {
    // Connects to the display the script started and has to exist before the tests ask for screens
    // or open windows.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
