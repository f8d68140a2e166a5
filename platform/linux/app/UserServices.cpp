#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileDialog>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>
#include <thread>

#include "platform/Platform.h"
#include "platform/linux/AppServices.h"

namespace platform::real {

namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";

// Desktop notifications: shown whether or not the program is in front (the
// desktop knows no such difference); a click on one removes it. Subscribing
// to the service's signals waits on the bus, so it runs on a thread of its
// own; the signals arrive on the main thread, where this centre lives.
class DbusUserNotifications : public QObject, public UserNotificationCenter {
    Q_OBJECT
  public:
    explicit DbusUserNotifications(std::string appName)
        : appName_(std::move(appName)), subscriber_([this] { subscribe(); }) {}
    ~DbusUserNotifications() override { subscriber_.join(); }
    DbusUserNotifications(const DbusUserNotifications&) = delete;
    DbusUserNotifications& operator=(const DbusUserNotifications&) = delete;

    void deliver(const std::string& title, const std::string& message,
                 std::function<void(bool)> answered) override {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface() ||
            !bus.interface()->isServiceRegistered(kNotifications).value()) {
            if (answered)
                answered(false);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                           kNotifications, "Notify");
        call << QString::fromStdString(appName_) << uint(0) << QString()
             << QString::fromStdString(title) << QString::fromStdString(message)
             << QStringList{"default", QString::fromStdString(localized("Open"))} << QVariantMap{}
             << int(-1);
        // Delivered only once the service answers with an id; the watcher is
        // ours, so no answer outlives this centre.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                             QDBusPendingReply<uint> reply = *w;
                             w->deleteLater();
                             if (reply.isValid())
                                 ours_.insert(reply.value());
                             if (answered)
                                 answered(reply.isValid());
                         });
    }

  public slots:
    void actionInvoked(uint id, const QString&) {
        if (!ours_.contains(id))
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(kNotifications, kNotificationsPath,
                                                           kNotifications, "CloseNotification");
        call << id;
        QDBusConnection::sessionBus().asyncCall(call);
    }
    void notificationClosed(uint id, uint) { ours_.remove(id); }

  private:
    void subscribe() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(kNotifications, kNotificationsPath, kNotifications, "ActionInvoked", this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(kNotifications, kNotificationsPath, kNotifications, "NotificationClosed", this,
                    SLOT(notificationClosed(uint, uint)));
    }

    std::string appName_;
    QSet<uint> ours_;
    std::thread subscriber_;  // last: it starts once the rest is made
};

// The file chooser of the import: a real dialog, free-standing, answering
// on the main thread when the user is done.
class QtOpenPanel : public OpenPanel {
  public:
    void begin(const OpenPanelOptions& options,
               std::function<void(std::vector<std::string>)> completion) override {
        auto* dialog = new QFileDialog();
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QString::fromStdString(options.message));
        dialog->setLabelText(QFileDialog::LookIn, QString::fromStdString(options.message));
        dialog->setDirectory(QString::fromStdString(videosFolder().string()));
        if (options.canChooseDirectories && !options.canChooseFiles)
            dialog->setFileMode(QFileDialog::Directory);
        else
            dialog->setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                                : QFileDialog::ExistingFile);
        if (!options.allowedFileTypes.empty()) {
            QStringList patterns;
            for (const auto& type : options.allowedFileTypes)
                patterns << "*." + QString::fromStdString(type);
            dialog->setNameFilter(QString::fromStdString(options.message) + " (" +
                                  patterns.join(' ') + ")");
        }
        QObject::connect(dialog, &QFileDialog::finished, dialog,
                         [dialog, completion = std::move(completion)](int result) {
                             std::vector<std::string> paths;
                             if (result == QDialog::Accepted) {
                                 for (const QString& file : dialog->selectedFiles())
                                     paths.push_back(file.toStdString());
                             }
                             if (completion)
                                 completion(std::move(paths));
                         });
        dialog->open();
        dialog->raise();
        dialog->activateWindow();
    }
};

}  // namespace

std::filesystem::path videosFolder() {
    // Qt reads the Videos entry of xdg-user-dirs ("user-dirs.dirs").
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QDir(videos).exists())
        return videos.toStdString();
    return QDir::homePath().toStdString();
}

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A mail address may carry a subject and a body, nothing else: other header
// fields ("attach", "cc", "bcc", "from") could make the mail program attach
// files or send elsewhere.
bool isPlainMailAddress(const std::string& url) {
    const std::size_t query = url.find('?');
    const std::string to = lowerCase(url.substr(0, query));
    if (to.find("%3f") != std::string::npos || to.find('&') != std::string::npos)
        return false;
    if (query == std::string::npos)
        return true;
    const std::string fields = url.substr(query + 1);
    std::size_t start = 0;
    while (start <= fields.size()) {
        std::size_t end = fields.find('&', start);
        if (end == std::string::npos)
            end = fields.size();
        const std::string field = fields.substr(start, end - start);
        const std::string name = lowerCase(
            QUrl::fromPercentEncoding(QByteArray::fromStdString(field.substr(0, field.find('='))))
                .toStdString());
        if (!field.empty() && name != "subject" && name != "body")
            return false;
        start = end + 1;
    }
    return true;
}

// The program's environment without the storage key pair: children (the
// opener and the browser it starts) get no secret.
QProcessEnvironment childEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith("PARVONEL_OSS_"))
            environment.remove(name);
    }
    return environment;
}

}  // namespace

bool DesktopWorkspace::isOpenableURL(const std::string& url) {
    if (url.find_first_of("\r\n") != std::string::npos)
        return false;
    if (url.rfind("mailto:", 0) == 0)
        return isPlainMailAddress(url);
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

bool DesktopWorkspace::openURL(const std::string& url) {
    if (!isOpenableURL(url)) {
        log("Refused to open " + url);
        return false;
    }
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty()) {
        log("Cannot open " + url + ": xdg-open is missing (package xdg-utils).");
        current().userNotifications().deliver(
            localized("Parvonel"),
            localized("Parvonel cannot open web or mail addresses: install xdg-utils."));
        return false;
    }
    // An argument list: the address is never read by a shell.
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromStdString(url)});
    process.setProcessEnvironment(childEnvironment());
    return process.startDetached();
}

void DesktopWorkspace::requestReview() {
    if (!reviewURL_.empty())
        openURL(reviewURL_);
}

std::unique_ptr<UserNotificationCenter> makeDbusUserNotifications(const std::string& appName) {
    return std::make_unique<DbusUserNotifications>(appName);
}

std::unique_ptr<OpenPanel> makeQtOpenPanel() {
    return std::make_unique<QtOpenPanel>();
}

}  // namespace platform::real

#include "UserServices.moc"
