/*
 * Sets a still frame of each shown display's video as its desktop picture. update() lists the
 * displays in a Refresh, and continueRefresh() walks the list, using a frame already on disk or
 * asking the window's video view for one, whose callback resumes the walk. Every refresh takes a
 * new number from pass_, and a walk whose number is no longer the latest ends. scheduleUpdate()
 * and updateIfEnabled() lead to update() only while the option is on.
 */
#include "core/app/DesktopPictureUpdater.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/app/DisplayNames.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "core/wallpaper/MainWindow.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

// State of one walk, shared with its callbacks and alive as long as one of them holds it. `next`
// stays on a display until that one is finished or given up.
struct DesktopPictureUpdater::Refresh {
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
constexpr double kUpdateDelay = 0.1;
// A player that has just been given its video cannot make a still frame
// until it knows the picture size: a few more tries, a second apart.
constexpr int kStillFrameAttempts = 4;
constexpr double kStillFrameRetryDelay = 1.0;

// The map holds numbers as text: "1" is shown, while "0", text without a leading number or a
// missing title is not.
bool isShownEntry(const PreferencesModel::StringMap& map, const std::string& title) {
    const auto it = map.find(title);
    return it != map.end() && std::atoll(it->second.c_str()) != 0;
}

// A still frame older than its video belongs to an earlier file of that name
// (replaced by an import or a new download): it is made again.
bool isStale(const std::string& picturePath, const std::string& videoPath) {
    // When either time cannot be read the picture counts as current, so a frame outlives its
    // deleted video. Equal times are not stale either.
    std::error_code ec;
    const auto picture = std::filesystem::last_write_time(picturePath, ec);
    if (ec)
        return false;
    const auto video = std::filesystem::last_write_time(videoPath, ec);
    return !ec && picture < video;
}

}  // namespace

DesktopPictureUpdater::DesktopPictureUpdater(WindowAt windowAt) : windowAt_(std::move(windowAt)) {}

// The waiting retry uses `this` unchecked and relies on this cancel. Screenshot callbacks are not
// cancelled; they notice that pass_ has expired.
DesktopPictureUpdater::~DesktopPictureUpdater() {
    if (platform::hasCurrent())
        platform::mainRunLoop().cancelAllPerforms(this);
}

void DesktopPictureUpdater::scheduleUpdate() {
    auto& loop = platform::mainRunLoop();
    // Each request restarts the delay: calls at 0, 0.05 and 0.09 s give one refresh at about 0.19
    // s.
    loop.cancelPerforms(this, kUpdateDesktopWallpaper);
    loop.performAfter(this, kUpdateDesktopWallpaper, kUpdateDelay, [this] { updateIfEnabled(); });
}

void DesktopPictureUpdater::updateIfEnabled() {
    if (PreferencesModel::sharedInstance().changeDesktopWallpaper())
        update();
}

void DesktopPictureUpdater::update() {
    auto& settings = PreferencesModel::sharedInstance();
    const std::size_t displays = platform::current().screens().screens().size();
    const std::string folder = platform::standardizePath(QorinCommon::wallpaperFolderPath());
    auto refresh = std::make_shared<Refresh>();
    for (std::size_t i = 0; i < displays; ++i) {
        if (!windowAt_(i) || !isShownEntry(settings.screenShowDict(), displayTitle(i)))
            continue;
        const std::string video = settings.getVideoPathWithScreenId(displayKey(i));
        // The frame takes the video's base name, clip.mp4 giving clip.jpeg, so displays with the
        // same video share one file.
        const std::string name =
            platform::deletingPathExtension(platform::lastPathComponent(video));
        if (!platform::isSafeFileName(name + ".jpeg"))
            continue;
        refresh->displays.push_back({i, platform::appendPathComponent(folder, name + ".jpeg"),
                                     settings.localVideoPathWithPath(video)});
    }
    // Taken even when the list is empty, so that an older walk still stops.
    refresh->pass = ++*pass_;
    continueRefresh(refresh);
}

void DesktopPictureUpdater::continueRefresh(const std::shared_ptr<Refresh>& refresh) {
    auto& desktop = platform::current().desktopPicture();
    while (refresh->next < refresh->displays.size()) {
        // A retry may fire after a newer update() has taken its number; the old walk ends here.
        if (refresh->pass != *pass_)
            return;
        const auto& display = refresh->displays[refresh->next];
        // Removing the file makes the check below fail, which leads to a new screenshot. If the
        // removal fails, the old frame is used.
        if (isStale(display.picturePath, display.videoPath)) {
            std::error_code ec;
            std::filesystem::remove(display.picturePath, ec);
        }
        if (platform::fileExists(display.picturePath)) {
            desktop.setDesktopImage(display.picturePath, display.index);
            ++refresh->next;
            continue;
        }
        MainWindow* window = windowAt_(display.index);
        if (!window) {  // no window at that position any more
            ++refresh->next;
            continue;
        }
        std::weak_ptr<std::uint64_t> alive = pass_;
        window->mainVideoView().screenshotForWindow(
            [this, alive, refresh](const std::shared_ptr<platform::Image>& image) {
                if (alive.expired() || refresh->pass != *pass_)
                    return;
                // `next` has not moved since the request, so this is still the display it was made
                // for.
                auto& done = refresh->displays[refresh->next];
                // Empty results one to three wait a second and try again; the fourth makes
                // attempts 4, and the walk moves on.
                if (!image && ++done.attempts < kStillFrameAttempts) {
                    platform::mainRunLoop().performAfter(
                        this, kRetryStillFrame, kStillFrameRetryDelay,
                        [this, refresh] { continueRefresh(refresh); });
                    return;
                }
                // Without a still frame the display keeps the picture it has.
                if (image && QorinCommon::cacheWallpaper(*image, done.picturePath))
                    platform::current().desktopPicture().setDesktopImage(done.picturePath,
                                                                         done.index);
                ++refresh->next;
                continueRefresh(refresh);
            });
        // The callback carries on from here. Looping on would request the same display again, as
        // `next` has not moved.
        return;
    }
}

}  // namespace parvonel
