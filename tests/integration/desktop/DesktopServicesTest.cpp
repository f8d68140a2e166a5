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
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/linux/DesktopServices.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::real;

// Lets the event loop run until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int milliseconds = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition())
            return true;
        QThread::msleep(20);
    }
    return condition();
}

bool run(const QString& program, const QStringList& arguments) {
    return QProcess::execute(program, arguments) == 0;
}

fs::path scratch() {
    const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
    fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().c_str()) / "desktop-services";
    fs::create_directories(dir);
    return dir;
}

// An xterm of its own, killed when the test ends.
class Xterm {
  public:
    explicit Xterm(const QStringList& extra = {}) {
        process_.start("xterm", QStringList{"-title", "probe"} + extra);
        process_.waitForStarted();
    }
    ~Xterm() {
        process_.kill();
        process_.waitForFinished(2000);
    }
    qint64 pid() const { return process_.processId(); }

  private:
    QProcess process_;
};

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
    EXPECT_TRUE(waitFor([&] { return !xtermShown(); }));
}

TEST(WindowList, NamesThisProgramsWindowsByItsOwnName) {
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

TEST(InputIdleTime, CountsFromTheLastInputEvent) {
    auto idle = makeX11InputIdleTime();
    ASSERT_TRUE(run("xdotool", {"mousemove", "100", "100"}));
    EXPECT_LT(idle->secondsSinceLastInputEvent(), 1.0);
    EXPECT_TRUE(waitFor([&] { return idle->secondsSinceLastInputEvent() >= 1.2; }, 3000));
    ASSERT_TRUE(run("xdotool", {"mousemove", "200", "200"}));
    EXPECT_LT(idle->secondsSinceLastInputEvent(), 1.0);
}

void writeSupply(const fs::path& root, const std::string& name,
                 const std::map<std::string, std::string>& files) {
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
    const std::map<std::string, std::string> discharging = {{"type", "Battery"},
                                                            {"status", "Discharging"},
                                                            {"energy_now", "30000000"},
                                                            {"power_now", "10000000"}};
    const std::map<std::string, std::string> estimating = {{"type", "Battery"},
                                                           {"status", "Discharging"}};
    const std::map<std::string, std::string> charging = {{"type", "Battery"},
                                                         {"status", "Charging"}};
    std::map<std::string, std::string> mouse = discharging;
    mouse["scope"] = "Device";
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
        fs::remove_all(root);
        fs::create_directories(root);
        for (const auto& [name, files] : c.supplies)
            writeSupply(root, name, files);
        EXPECT_DOUBLE_EQ(makeSysfsPowerSource(root)->timeRemainingEstimate(), c.expected) << c.what;
    }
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
        xcb_grab_key(connection_, 1, root_, 0, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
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
    ASSERT_EQ(center->registerHotKey(kVK_F2, 0, {0x686F746B, 2}, ref), kHotKeyNoError);
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    EXPECT_TRUE(waitFor([&] { return ids.size() == 1; }));
    EXPECT_EQ(ids, std::vector<std::uint32_t>{2});

    ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    ASSERT_TRUE(run("xdotool", {"key", "Caps_Lock"}));
    EXPECT_TRUE(waitFor([&] { return ids.size() == 2; }));

    // A modifier makes it another key, which stays with the system.
    ASSERT_TRUE(run("xdotool", {"key", "shift+F2"}));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ids.size(), 2u);

    ASSERT_EQ(center->unregisterHotKey(ref), kHotKeyNoError);
    ASSERT_TRUE(run("xdotool", {"key", "F2"}));
    waitFor([] { return false; }, 300);
    EXPECT_EQ(ids.size(), 2u);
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
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(center->registerHotKey(kVK_F8, 0, {0x686F746B, 8}, ref), kHotKeyNoError);
    EXPECT_EQ(center->registerHotKey(0, 0, {0x686F746B, 0}, ref), kHotKeyBadValue);
}

std::string writePicture(const char* name, QColor color, QSize size) {
    QImage image(size, QImage::Format_RGB32);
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
    const QStringList rgb = QString::fromLocal8Bit(import.readAllStandardOutput()).split(',');
    if (rgb.size() != 3)
        return {};
    return QColor(rgb[0].toInt(), rgb[1].toInt(), rgb[2].toInt());
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 &&
           std::abs(a.blue() - b.blue()) < 12;
}

TEST(DesktopPicture, EachMonitorShowsItsOwnPicture) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    auto picture = makeX11DesktopPicture();
    const std::string red = writePicture("red.jpeg", QColor(200, 30, 30), {960, 540});
    const std::string blue = writePicture("blue.jpeg", QColor(30, 40, 200), {1920, 1080});
    ASSERT_TRUE(picture->setDesktopImage(red, 0));
    ASSERT_TRUE(picture->setDesktopImage(blue, 1));
    for (const auto& [x, y] : {std::pair{5, 5}, {1900, 1070}, {960, 540}})
        EXPECT_TRUE(near(rootPixel(x, y), QColor(200, 30, 30))) << x << "," << y;
    for (const auto& [x, y] : {std::pair{1925, 5}, {3830, 1070}})
        EXPECT_TRUE(near(rootPixel(x, y), QColor(30, 40, 200))) << x << "," << y;

    // Setting one monitor again keeps the other's picture.
    const std::string green = writePicture("green.jpeg", QColor(20, 180, 40), {1920, 1080});
    ASSERT_TRUE(picture->setDesktopImage(green, 0));
    EXPECT_TRUE(near(rootPixel(100, 100), QColor(20, 180, 40)));
    EXPECT_TRUE(near(rootPixel(2000, 100), QColor(30, 40, 200)));

    EXPECT_FALSE(picture->setDesktopImage((scratch() / "missing.jpeg").string(), 0));
    EXPECT_FALSE(picture->setDesktopImage(green, 2));
    EXPECT_TRUE(near(rootPixel(100, 100), QColor(20, 180, 40)));
}

// Sets an environment variable for as long as it lives.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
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
        std::ofstream script(bin / "gsettings");
        script << "#!/bin/sh\necho \"$@\" >> '" << log.string() << "'\n";
    }
    fs::permissions(bin / "gsettings", fs::perms::owner_all);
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
    EXPECT_TRUE(waitFor([&] {
        values = gnomeBackground(log);
        return values.count({"picture-uri", uri}) && values.count({"picture-uri-dark", uri});
    }));
    EXPECT_TRUE(values.count({"picture-options", "spanned"}));
    for (const auto& [key, value] : values)
        EXPECT_TRUE(key == "picture-options" || value.find("spanned-desktop-") != std::string::npos)
            << key << " " << value;
    const QString file = QUrl(QString::fromStdString(uri)).toLocalFile();
    const QImage spanned(file);
    ASSERT_FALSE(spanned.isNull()) << file.toStdString();
    EXPECT_EQ(spanned.size(), QSize(3840, 1080));
    for (const auto& [x, y] : {std::pair{5, 5}, {1900, 1070}})
        EXPECT_TRUE(near(spanned.pixelColor(x, y), QColor(200, 30, 30))) << x << "," << y;
    for (const auto& [x, y] : {std::pair{1925, 5}, {3830, 1070}})
        EXPECT_TRUE(near(spanned.pixelColor(x, y), QColor(30, 40, 200))) << x << "," << y;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
