// The desktop's user services on a private session bus: notifications against
// a stand-in notification service, addresses handed to xdg-open, and the
// folder the import's file chooser opens in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "core/common/QorinNotificationManager.h"
#include "platform/Files.h"
#include "platform/linux/AppServices.h"
#include "platform/sim/SimPlatform.h"

namespace {

namespace fs = std::filesystem;
constexpr const char* kNotifications = "org.freedesktop.Notifications";

// Handles events in slices of up to 20 ms until done() holds or the time is up, then asks once
// more, so a condition met at the last moment still counts. With a done() that is always false it
// simply runs events for the given time; 0 ms runs none.
bool waitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Owns the notification service's name on its own connection and answers
// Notify with a fresh id, or with an error when it refuses.
class FakeNotificationService : public QDBusVirtualObject {
  public:
    // The running number gives each instance a connection name of its own, as Qt would return the
    // existing connection for a name in use. The object is registered before the service name, so
    // whoever finds the name also finds the object behind it.
    explicit FakeNotificationService(bool refuses)
        : refuses_(refuses),
          name_("fake-notifications-" + QString::number(++made_)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {
        bus_.registerVirtualObject("/org/freedesktop/Notifications", this);
        registered_ = bus_.registerService(kNotifications);
    }
    // Gives the name up first, so that a later case without a service really finds nobody on the
    // bus.
    ~FakeNotificationService() override {
        bus_.unregisterService(kNotifications);
        bus_.unregisterObject("/org/freedesktop/Notifications");
        QDBusConnection::disconnectFromBus(name_);
    }
    bool registered() const { return registered_; }

    // Arguments 3 and 4 of Notify are the summary and the body, hence the minimum of five.
    // Returning false leaves the error reply to Qt. Texts are recorded even when the service
    // refuses, so the lists count the calls received, not those accepted.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify" || message.arguments().size() < 5)
            return false;
        summaries.push_back(message.arguments()[3].toString().toStdString());
        bodies.push_back(message.arguments()[4].toString().toStdString());
        // The list has just grown, so the ids run 1, 2 and so on and are never 0, which is not a
        // valid notification id.
        connection.send(
            refuses_ ? message.createErrorReply("org.freedesktop.DBus.Error.Failed", "refused")
                     : message.createReply(QVariant::fromValue(uint(summaries.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<std::string> summaries;
    std::vector<std::string> bodies;

  private:
    static inline int made_ = 0;
    bool refuses_;
    // Must stay declared before bus_: members are initialised in this order, and bus_ is opened
    // under this name.
    QString name_;
    QDBusConnection bus_;
    bool registered_ = false;
};

// The sim platform (recorded log lines) with the desktop's notifications.
class DbusNotificationsPlatform : public platform::sim::SimPlatform {
  public:
    // Replaces the simulated platform's recorder with delivery over D-Bus, while log lines are
    // still recorded for the tests.
    DbusNotificationsPlatform() {
        userNotifications_ = platform::real::makeDbusUserNotifications("Parvonel");
    }
};

int countLines(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

TEST(UserServicesTest, NotificationIsLoggedAsSentOnlyOnceTheServiceAnsweredWithAnId) {
    struct Case {
        const char* label;
        bool service;
        bool refuses;
        bool delivered;
    };
    const Case cases[] = {
        {"the service takes it", true, false, true},
        {"the service answers with an error", true, true, false},
        {"no service on the bus", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the platform, so it outlives it and can still answer while the platform
        // is in use.
        std::optional<FakeNotificationService> service;
        if (c.service) {
            service.emplace(c.refuses);
            ASSERT_TRUE(service->registered());
        }
        DbusNotificationsPlatform sim;
        std::optional<bool> answer;
        // The first message goes straight to the platform and shows what the callback reports; the
        // second goes through the manager and shows what it logs.
        sim.userNotifications().deliver("Parvonel", "Done.", [&](bool ok) { answer = ok; });
        ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.delivered);

        // The manager logs after the answer, not when it sends.
        parvonel::QorinNotificationManager::sharedInstance().sendNotification("Parvonel", "Again.");
        // No events have run since the send, so a success line here could only have been written
        // without waiting for the answer.
        EXPECT_EQ(countLines(sim.logLines().lines, "Send notification success."), 0);
        if (c.service) {
            ASSERT_TRUE(waitFor([&] { return service->summaries.size() == 2; }));
        }
        // The service having received the message does not mean its reply is back, so events run
        // for another 200 ms. A bare count without this would pass for a refusal simply by looking
        // too early.
        waitFor([&] { return false; }, c.service ? 200 : 0);
        EXPECT_EQ(countLines(sim.logLines().lines, "Send notification success."),
                  c.delivered ? 1 : 0);
        if (c.service) {
            EXPECT_EQ(service->bodies, (std::vector<std::string>{"Done.", "Again."}));
        }
    }
}

// Only the check is called here, so no opener is started for any of these addresses.
TEST(UserServicesTest, OnlyWebAndPlainMailAddressesAreHandedOn) {
    struct Case {
        const char* url;
        bool openable;
    };
    // Mail addresses may carry only subject and body, in either letter case. "%61ttach" decodes to
    // "attach" and "%3F" to "?", so encoded spellings must fail as well, as must a "&" without a
    // query. "--help" would reach the opener as an option instead of an address.
    const Case cases[] = {
        {"https://example.org/app/id1?action=write-review", true},
        {"http://127.0.0.1:8080/", true},
        {"mailto:support@parvonel.example", true},
        {"mailto:support@parvonel.example?subject=Hi&body=Line%0Aline", true},
        {"mailto:support@parvonel.example?SUBJECT=Hi&Body=x", true},
        {"mailto:a@b.example?subject=Hi&attach=/home/u/.ssh/id_rsa", false},
        {"mailto:a@b.example?attachment=file:///etc/passwd", false},
        {"mailto:a@b.example?%61ttach=/etc/passwd", false},
        {"mailto:a@b.example?cc=other@c.example", false},
        {"mailto:a@b.example?bcc=other@c.example&subject=x", false},
        {"mailto:a@b.example%3Fattach=/etc/passwd", false},
        {"mailto:a@b.example&attach=/etc/passwd", false},
        {"https://example.org/\r\nX: y", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"--help", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::real::DesktopWorkspace::isOpenableURL(c.url), c.openable) << c.url;
}

// The process id keeps parallel runs apart, but within one process the path is the same, so two of
// these must not exist at once: the first to go would delete the other's files.
class ScratchFolder {
  public:
    ScratchFolder() {
        const char* base = std::getenv("HEADLESS_DESKTOP_TMP");
        path_ = fs::path(base ? base : "/tmp") / ("user-services-" + std::to_string(::getpid()));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// PATH belongs to the whole process. The destructor puts it back even when a failed ASSERT leaves
// the test early.
class PathOverride {
  public:
    explicit PathOverride(const fs::path& folder) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray::fromStdString(folder.string()));
    }
    ~PathOverride() { qputenv("PATH", saved_); }

  private:
    QByteArray saved_;
};

TEST(UserServicesTest, WithoutXdgOpenOneLineIsLoggedAndTheUserIsTold) {
    ScratchFolder empty;
    platform::sim::SimPlatform sim;
    platform::real::DesktopWorkspace workspace;
    // Counted before the call, so lines logged during construction are not taken for the one
    // expected.
    const auto before = sim.logLines().lines.size();
    {
        // An empty folder as the whole PATH means that no xdg-open can be found, whatever is
        // installed.
        PathOverride path(empty.path());
        EXPECT_FALSE(workspace.openURL("https://example.org/"));
    }
    ASSERT_EQ(sim.logLines().lines.size(), before + 1);
    EXPECT_NE(sim.logLines().lines.back().find("xdg-open"), std::string::npos);
    ASSERT_EQ(sim.notifications().delivered.size(), 1u);
    EXPECT_EQ(sim.notifications().delivered[0].title, "Parvonel");
    EXPECT_NE(sim.notifications().delivered[0].message.find("xdg-utils"), std::string::npos);
}

TEST(UserServicesTest, XdgOpenGetsTheAddressAsOneArgumentAndNoSecret) {
    ScratchFolder folder;
    const fs::path record = folder.path() / "record";
    const fs::path opener = folder.path() / "xdg-open";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$1\"; env; } > '" << record.string()
               << ".part' && mv '" << record.string() << ".part' '" << record.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    // Both names must be missing from the opener's environment, and so must the secret's value.
    qputenv("PARVONEL_OSS_ACCESS_KEY_ID", "idvalue0123456789abcdef");
    qputenv("PARVONEL_OSS_ACCESS_KEY_SECRET", "secretvalue0123456789abcdefghi");
    platform::sim::SimPlatform sim;
    platform::real::DesktopWorkspace workspace;
    // A shell would split this at the space and run the command in $(...), leaving a file called
    // "pwned".
    const std::string url = "https://example.org/a b?x=$(touch pwned)";
    {
        // The scratch folder comes first so that its xdg-open wins; the script itself still needs
        // mv and env from the system folders.
        PathOverride path(folder.path().string() + ":/usr/bin:/bin");
        EXPECT_TRUE(workspace.openURL(url));
    }
    qunsetenv("PARVONEL_OSS_ACCESS_KEY_ID");
    qunsetenv("PARVONEL_OSS_ACCESS_KEY_SECRET");
    ASSERT_TRUE(waitFor([&] { return fs::exists(record); }));
    const std::string text = platform::readFile(record).value_or("");
    // rfind with position 0 tests the start of the text only: one argument, then the address
    // unchanged.
    EXPECT_EQ(text.rfind("1\n" + url + "\n", 0), 0u) << text;
    EXPECT_EQ(text.find("PARVONEL_OSS_"), std::string::npos);
    EXPECT_EQ(text.find("secretvalue"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
}

TEST(UserServicesTest, ImportChooserOpensInTheUsersVideosFolderElseAtHome) {
    ScratchFolder folder;
    // The test writes into this folder, so it insists on the variable and does not fall back to
    // the user's own configuration.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config) << "run inside the headless desktop";
    const fs::path dirs = fs::path(config) / "user-dirs.dirs";
    const fs::path clips = folder.path() / "Clips";
    {
        std::ofstream out(dirs);
        out << "XDG_VIDEOS_DIR=\"" << clips.string() << "\"\n";
    }
    // The entry in user-dirs.dirs stays the same for both cases; only the folder it names comes
    // and goes.
    struct Case {
        const char* label;
        bool folderExists;
        std::string expected;
    };
    const Case cases[] = {
        {"the Videos folder of user-dirs.dirs", true, clips.string()},
        {"a Videos folder that is not there", false, QDir::homePath().toStdString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.folderExists)
            fs::create_directories(clips);
        else
            fs::remove_all(clips);
        EXPECT_EQ(platform::real::videosFolder(), fs::path(c.expected));

        platform::sim::SimPlatform sim;
        auto panel = platform::real::makeQtOpenPanel();
        std::optional<std::vector<std::string>> chosen;
        // begin() returns while the dialog is still open, so the dialog can be looked up among the
        // top-level windows and answered from here.
        panel->begin({.message = "Select a local video.(mpg, mov, mp4)",
                      .allowsMultipleSelection = true,
                      .allowedFileTypes = {"mp4"}},
                     [&](std::vector<std::string> paths) { chosen = std::move(paths); });
        QFileDialog* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Visible ones only, so a dialog closed in the previous case but not yet deleted is
            // passed over.
            if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible())
                dialog = d;
        }
        ASSERT_TRUE(dialog);
        EXPECT_EQ(fs::path(dialog->directory().absolutePath().toStdString()), fs::path(c.expected));
        dialog->reject();
        ASSERT_TRUE(waitFor([&] { return chosen.has_value(); }));
        // Cancelling still calls back, with an empty list; a caller can rely on being told.
        EXPECT_TRUE(chosen->empty());
    }
    // Removed so that later users of this configuration folder do not see the test's Videos entry.
    fs::remove(dirs);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked before any test runs, because without a bus the notification tests would fail for a
    // reason outside the code.
    if (!QDBusConnection::sessionBus().isConnected()) {
        std::fprintf(stderr, "no session bus: run inside the headless desktop\n");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
