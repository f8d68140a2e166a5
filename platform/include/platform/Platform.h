#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/Animation.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/DesktopPicture.h"
#include "platform/EventMonitors.h"
#include "platform/HotKeys.h"
#include "platform/HttpTransport.h"
#include "platform/Image.h"
#include "platform/InputIdleTime.h"
#include "platform/Localization.h"
#include "platform/Log.h"
#include "platform/LoginItems.h"
#include "platform/NotificationCenter.h"
#include "platform/OpenPanel.h"
#include "platform/Player.h"
#include "platform/Popover.h"
#include "platform/PowerSource.h"
#include "platform/Random.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/StatusItem.h"
#include "platform/StillFrame.h"
#include "platform/SystemVersion.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "platform/Window.h"
#include "platform/WindowList.h"
#include "platform/Workspace.h"

namespace platform {

// Everything the system asks of its platform, in one place. The sim platform
// fills it with deterministic parts; the Linux platform with the real ones.
// One platform is current for the process; the program's code reaches its
// services through current().
class Platform {
  public:
    virtual ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    RunLoop& mainRunLoop() { return *runLoop_; }
    Clock& clock() { return *clock_; }
    NotificationCenter& defaultCenter() { return defaultCenter_; }
    NotificationCenter& workspaceCenter() { return workspaceCenter_; }
    NotificationCenter& distributedCenter() { return distributedCenter_; }
    UserDefaults& userDefaults() { return *userDefaults_; }
    const Bundle& mainBundle() const { return *bundle_; }
    Logger& logger() { return *logger_; }
    const Localization& localization() const { return localization_; }
    RandomSource& random() { return random_; }
    UserNotificationCenter& userNotifications() { return *userNotifications_; }
    Workspace& workspace() { return *workspace_; }
    OpenPanel& openPanel() { return *openPanel_; }
    const SystemVersion& systemVersion() const { return systemVersion_; }
    WindowList& windowList() { return *windowList_; }
    PowerSource& powerSource() { return *powerSource_; }
    InputIdleTime& inputIdleTime() { return *inputIdleTime_; }
    DesktopPicture& desktopPicture() { return *desktopPicture_; }
    HotKeyCenter& hotKeys() { return *hotKeys_; }
    LoginItems& loginItems() { return *loginItems_; }
    EventMonitors& eventMonitors() { return *eventMonitors_; }
    Application& application() { return *application_; }
    StatusBar& statusBar() { return *statusBar_; }
    ViewFactory& views() { return *views_; }
    Screens& screens() { return *screens_; }
    WindowServer& windowServer() { return *windowServer_; }
    Media& media() { return *media_; }
    StillFrames& stillFrames() { return *stillFrames_; }
    ImageCodec& imageCodec() { return *imageCodec_; }
    AnimationContext& animationContext() { return animationContext_; }
    HttpTransport& httpTransport() { return *httpTransport_; }

    // The Documents root under which every file of the program lies.
    const std::string& documentsRoot() const { return documentsRoot_; }
    // The folder of the program's own configuration files.
    const std::string& configRoot() const { return configRoot_; }

    // The process-wide shared instance of T (a settings model, the catalog
    // manager...), made on first use and destroyed with the platform, newest
    // first. Safe to call from several threads.
    template <class T>
    T& shared() {
        std::lock_guard lock(sharedMutex_);
        const std::type_index key(typeid(T));
        for (auto& [k, instance] : shared_) {
            if (k == key)
                return *static_cast<T*>(instance.get());
        }
        auto instance = std::make_shared<T>();
        T& ref = *instance;
        shared_.emplace_back(key, std::move(instance));
        return ref;
    }
    // The shared instance of T if it has been made.
    template <class T>
    T* sharedIfMade() {
        std::lock_guard lock(sharedMutex_);
        for (auto& [k, instance] : shared_) {
            if (k == std::type_index(typeid(T)))
                return static_cast<T*>(instance.get());
        }
        return nullptr;
    }

  protected:
    Platform() = default;
    // Destroys the shared instances, newest first; subclasses call it first in
    // their destructor, while every service is still alive.
    void destroySharedInstances();

    std::unique_ptr<RunLoop> runLoop_;
    std::unique_ptr<Clock> clock_;
    NotificationCenter defaultCenter_;
    NotificationCenter workspaceCenter_;
    NotificationCenter distributedCenter_;
    std::unique_ptr<UserDefaults> userDefaults_;
    std::unique_ptr<Bundle> bundle_;
    std::unique_ptr<Logger> logger_;
    Localization localization_;
    RandomSource random_;
    std::unique_ptr<UserNotificationCenter> userNotifications_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<OpenPanel> openPanel_;
    SystemVersion systemVersion_;
    std::unique_ptr<WindowList> windowList_;
    std::unique_ptr<PowerSource> powerSource_;
    std::unique_ptr<InputIdleTime> inputIdleTime_;
    std::unique_ptr<DesktopPicture> desktopPicture_;
    std::unique_ptr<HotKeyCenter> hotKeys_;
    std::unique_ptr<LoginItems> loginItems_;
    std::unique_ptr<EventMonitors> eventMonitors_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<StatusBar> statusBar_;
    std::unique_ptr<ViewFactory> views_;
    std::unique_ptr<Screens> screens_;
    std::unique_ptr<WindowServer> windowServer_;
    std::unique_ptr<Media> media_;
    std::unique_ptr<StillFrames> stillFrames_;
    std::unique_ptr<ImageCodec> imageCodec_;
    AnimationContext animationContext_;
    std::unique_ptr<HttpTransport> httpTransport_;
    std::string documentsRoot_;
    std::string configRoot_;

  private:
    std::recursive_mutex sharedMutex_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> shared_;
};

// The platform the process runs on. Set once by main() or by a test fixture.
Platform& current();
bool hasCurrent();
void setCurrent(Platform* platform);

// Shorthands for the services every part of the program uses.
inline RunLoop& mainRunLoop() {
    return current().mainRunLoop();
}
inline NotificationCenter& defaultCenter() {
    return current().defaultCenter();
}
inline double now() {
    return current().clock().now();
}
void log(const std::string& line);
std::string localized(const std::string& key);
template <class T>
T& shared() {
    return current().shared<T>();
}

}  // namespace platform
