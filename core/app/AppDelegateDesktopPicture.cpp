// Desktop pictures: one still frame per video under "Wallpaper", set as the
// picture of every shown display.
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/app/AppDelegate.h"
#include "core/app/DisplayNames.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

// A refresh goes through its displays in order; a still frame that must be
// made first is made off the main thread, and the refresh goes on when it
// arrives. A newer refresh stops an older one at its next step.
struct DesktopWallpaperRefresh {
    struct Display {
        std::size_t index = 0;
        std::string picturePath;
        std::string videoPath;  // the local file the display plays
        int attempts = 0;
    };
    std::vector<Display> displays;
    std::size_t next = 0;
    std::uint64_t pass = 0;
};

namespace {

constexpr char kUpdateDesktopWallpaper[] = "updateDesktopWallpaper";
constexpr char kRetryStillFrame[] = "retryStillFrame";
// A player that has just been given its video cannot make a still frame
// until it knows the picture size: a few more tries, a second apart.
constexpr int kStillFrameAttempts = 4;
constexpr double kStillFrameRetryDelay = 1.0;

bool isShownEntry(const PreferencesModel::StringMap& map, const std::string& title) {
    const auto it = map.find(title);
    return it != map.end() && std::atoll(it->second.c_str()) != 0;
}

// A still frame older than its video belongs to an earlier file of that name
// (replaced by an import or a new download): it is made again.
bool isStale(const std::string& picturePath, const std::string& videoPath) {
    std::error_code ec;
    const auto picture = std::filesystem::last_write_time(picturePath, ec);
    if (ec)
        return false;
    const auto video = std::filesystem::last_write_time(videoPath, ec);
    return !ec && picture < video;
}

}  // namespace

void AppDelegate::willUpdateAllDesktopWallpaper() {
    auto& loop = platform::mainRunLoop();
    loop.cancelPerforms(this, kUpdateDesktopWallpaper);
    loop.performAfter(this, kUpdateDesktopWallpaper, 0.1, [this] { updateDesktopWallpaper(); });
}

void AppDelegate::updateDesktopWallpaper() {
    if (PreferencesModel::sharedInstance().changeDesktopWallpaper())
        didUpdateDesktopWallpaper();
}

void AppDelegate::didUpdateDesktopWallpaper() {
    auto& settings = PreferencesModel::sharedInstance();
    const std::size_t displays = platform::current().screens().screens().size();
    const std::string folder = platform::standardizePath(QorinCommon::wallpaperFolderPath());
    auto refresh = std::make_shared<DesktopWallpaperRefresh>();
    for (std::size_t i = 0; i < displays; ++i) {
        if (i >= windows_.size() || !isShownEntry(settings.screenShowDict(), displayTitle(i)))
            continue;
        const std::string video = settings.getVideoPathWithScreenId(displayKey(i));
        const std::string name =
            platform::deletingPathExtension(platform::lastPathComponent(video));
        if (!platform::isSafeFileName(name + ".jpeg"))
            continue;
        refresh->displays.push_back({i, platform::appendPathComponent(folder, name + ".jpeg"),
                                     settings.localVideoPathWithPath(video)});
    }
    refresh->pass = ++*desktopWallpaperPass_;
    continueDesktopWallpaper(refresh);
}

void AppDelegate::continueDesktopWallpaper(
    const std::shared_ptr<DesktopWallpaperRefresh>& refresh) {
    auto& desktop = platform::current().desktopPicture();
    while (refresh->next < refresh->displays.size()) {
        if (refresh->pass != *desktopWallpaperPass_)
            return;
        const auto& display = refresh->displays[refresh->next];
        if (isStale(display.picturePath, display.videoPath)) {
            std::error_code ec;
            std::filesystem::remove(display.picturePath, ec);
        }
        if (platform::fileExists(display.picturePath)) {
            desktop.setDesktopImage(display.picturePath, display.index);
            ++refresh->next;
            continue;
        }
        std::weak_ptr<std::uint64_t> alive = desktopWallpaperPass_;
        windows_[display.index]->mainVideoView().screenshotForWindow(
            [this, alive, refresh](const std::shared_ptr<platform::Image>& image) {
                if (alive.expired() || refresh->pass != *desktopWallpaperPass_)
                    return;
                auto& done = refresh->displays[refresh->next];
                if (!image && ++done.attempts < kStillFrameAttempts) {
                    platform::mainRunLoop().performAfter(
                        this, kRetryStillFrame, kStillFrameRetryDelay,
                        [this, refresh] { continueDesktopWallpaper(refresh); });
                    return;
                }
                // Without a still frame the display keeps the picture it has.
                if (image && QorinCommon::cacheWallpaper(*image, done.picturePath))
                    platform::current().desktopPicture().setDesktopImage(done.picturePath,
                                                                         done.index);
                ++refresh->next;
                continueDesktopWallpaper(refresh);
            });
        return;
    }
}

}  // namespace parvonel
