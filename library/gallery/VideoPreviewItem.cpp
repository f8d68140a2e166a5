/*
 * Fills one gallery cell from a record and turns its button presses into work on the download
 * manager, the preferences and the alerts. updateItemWithModel() stores the record, then runs the
 * helpers that read it, and these ask QorinDataManager for the download state afresh. While a
 * video is queued the cell listens on the default notification center under the video's key, and a
 * notification redraws its buttons and progress. The picture comes from ImageLoader, with a frame
 * of the local file or an error picture as the fallback. The owner hears of deletions and previews
 * through deleteBlock and previewBlock.
 */
#include "library/gallery/VideoPreviewItem.h"

#include <cctype>
#include <cstdio>

#include "core/app/DisplayNames.h"
#include "core/common/ImplementerSettings.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/images/ImageLoader.h"
#include "platform/Alert.h"
#include "platform/Files.h"
#include "platform/Menu.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "platform/SavePanel.h"

namespace parvonel {

namespace {

constexpr const char* kPlaceholderImage = "image_placeholder.png";

// Falls back to the bare name when the bundle has no such resource, so the caller gets a string to
// pass on in either case.
std::string imagePath(const std::string& name) {
    if (auto path = platform::current().mainBundle().pathForResource(name, ""))
        return path->string();
    return name;
}

// Upper-cases the first letter of each word, lower-cases the rest and puts a space after each
// comma: "sea,BLUE sky" becomes "Sea, Blue Sky". A space that already follows a comma is kept as
// well, so the tags are expected without one.
std::string capitalizedTags(const std::string& tags) {
    std::string out;
    bool wordStart = true;
    for (char ch : tags) {
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c)) {
            out += static_cast<char>(wordStart ? std::toupper(c) : std::tolower(c));
            wordStart = false;
        } else {
            // An ASCII separator starts a new word. A byte of 0x80 or above belongs to a
            // multi-byte UTF-8 character, so the letter after it is not treated as a first letter.
            wordStart = c < 0x80;
            out += ch;
        }
        if (ch == ',')
            out += ' ';
    }
    return out;
}

platform::Alerts& alerts() {
    return platform::current().views().alerts();
}

}  // namespace

// The route is read from the preferences on each call, so an address built after a change of line
// uses the new base.
std::string routeBucketBase() {
    const auto& settings = ImplementerSettings::sharedInstance();
    return PreferencesModel::sharedInstance().isHongkongLine() ? settings.hongkong.httpsBase
                                                               : settings.mainland.httpsBase;
}

// Only the file's bare name counts, not its folders: "a/b/clip.mp4" at time point 10 gives the
// base plus "Tavrelle/Screenshot/clip_10.jpeg". Time points up to 10 choose "_10", larger ones
// "_20".
std::string previewImageAddress(const std::string& path, std::int64_t timePoint) {
    const std::string name = platform::deletingPathExtension(platform::lastPathComponent(path));
    const std::string folder =
        platform::appendPathComponent(routeBucketBase() + "Tavrelle/Screenshot/", name);
    return folder + "_" + (timePoint <= 10 ? "10" : "20") + ".jpeg";
}

void addImageToView(platform::LayoutView& view, const std::string& control, const std::string& path,
                    std::int64_t timePoint,
                    const std::function<void(std::optional<platform::Error>)>& completBlock) {
    view.setImage(control, imagePath(kPlaceholderImage));
    // The view's address is the loader's target, so a second call for the same view replaces the
    // first, even for another control. The completion holds the view by reference: whoever
    // destroys the view must cancel the load first. On an error the placeholder stays until the
    // completion block sets something else.
    ImageLoader::sharedInstance().load(
        &view, previewImageAddress(path, timePoint), true,
        [&view, control, completBlock](platform::Result<LoadedImage> result) {
            if (!result.ok()) {
                if (completBlock)
                    completBlock(result.error());
                return;
            }
            // The view fits the picture to its frame: wide pictures keep their
            // aspect at the view's width, others fill it centre-cropped.
            view.setImage(control, result->file);
            if (completBlock)
                completBlock(std::nullopt);
        });
}

VideoPreviewItem::VideoPreviewItem(platform::LayoutView& view) : view_(view) {
    configureView();
}

// Both the notification handler and the picture's completion reach back into this cell or its
// view, so both are withdrawn here. sharedIfMade() keeps the destructor from creating a loader
// just to cancel nothing on it.
VideoPreviewItem::~VideoPreviewItem() {
    platform::defaultCenter().removeObserver(this);
    if (ImageLoader* loader = platform::current().sharedIfMade<ImageLoader>())
        loader->cancel(&view_);
}

void VideoPreviewItem::configureView() {
    // The layout views report no pointer entry or exit, so the panel of
    // controls stays shown; mouseEntered/mouseExited serve where they do.
    view_.setAction("previewButton", [this] { previewAction(); });
    view_.setAction("downloadButton", [this] { downloadAction(); });
    view_.setAction("deleteButton", [this] { deleteButtonAction(); });
    view_.setAction("addPlayListButton", [this] { addToPlayListAction(); });
    view_.setAction("saveVideoButton", [this] { saveVideoButtonAction(); });
    view_.setText("previewButton", platform::localized("Preview"));
    view_.setText("addPlayListButton", platform::localized("Add to Playlist"));
    view_.setText("saveVideoButton", platform::localized("Save as..."));
}

// The type and record are stored first because the helpers called below read cellType_ and
// currentModel_ rather than parameters. Type 1 is a playlist cell, whose delete button only takes
// the video off the list.
void VideoPreviewItem::updateItemWithModel(const PopularVideoModel& model, std::int64_t cellType) {
    cellType_ = cellType;
    currentModel_ = model;
    view_.setHidden("tagsBackView", model.engTag().empty());
    std::string tags =
        QorinCommon::isChineseVersion() ? model.chinaTag() : capitalizedTags(model.engTag());
    const std::string suffix =
        model.isExclusive() ? platform::localized("(Exclusive)") : model.tagsString();
    view_.setText("tagsLabel", tags + " " + suffix);

    const std::string key = model.videoObjectKey();
    const int state = QorinDataManager::sharedInstance().fetchVideoState(key);
    updateButtonsWithState(state);
    if (state == kVideoQueued) {
        view_.setText("downloadButton", platform::localized("Cancel Download"));
        // A cell can be given a record whose download is already under way, so it has to join the
        // notifications here and not only in downloadAction().
        addDownloadNotificaiton(key);
    }
    updatePreviewImage();
    updateAddToPlayListButtonState();
    view_.setText("deleteButton", platform::localized(cellType_ == 1 ? "Remove from Playlist"
                                                                     : "Delete Local Video"));
}

// Sets visibility for one of three states. The queued branch leaves the download button's text
// alone, so the code that brings a cell into that state sets "Cancel Download" itself.
void VideoPreviewItem::updateButtonsWithState(int state) {
    view_.setHidden("deleteButton", state != kVideoDownloaded);
    view_.setHidden("saveVideoButton", state != kVideoDownloaded);
    if (state == kVideoQueued) {
        view_.setHidden("downloadedImageView", true);
        view_.setHidden("progressBackView", false);
        view_.setHidden("progressIndicator", false);
    } else if (state == kVideoDownloaded) {
        view_.setHidden("downloadedImageView", false);
        view_.setText("downloadButton", platform::localized("Set to Desktop"));
        view_.setHidden("progressBackView", true);
        view_.setHidden("progressIndicator", true);
        // The download is over, so the cell stops listening for this key.
        removeDownloadNotificaiton(currentModel_.videoObjectKey());
    } else {
        view_.setHidden("downloadedImageView", true);
        view_.setText("downloadButton", platform::localized("Download"));
        view_.setHidden("progressBackView", true);
        view_.setHidden("progressIndicator", true);
    }
}

// The playlist holds local file names, not object keys, so the key is converted before the search.
// The button shows only for a downloaded video that is not yet listed, and not at all in a
// playlist cell.
void VideoPreviewItem::updateAddToPlayListButtonState() {
    const std::string key = currentModel_.videoObjectKey();
    const auto& playlist = PreferencesModel::sharedInstance().playlistArray();
    const bool listed =
        std::find(playlist.begin(), playlist.end(),
                  PreferencesModel::localVideoName(key).value_or("")) != playlist.end();
    const bool shown =
        cellType_ != 1 &&
        QorinDataManager::sharedInstance().fetchVideoState(key) == kVideoDownloaded && !listed;
    view_.setHidden("addPlayListButton", !shown);
}

// Asks for the "_10" picture. The weak reference to alive_ expires with the cell, so a late error
// does not reach a destroyed object.
void VideoPreviewItem::updatePreviewImage() {
    addImageToView(view_, "preImageView", currentModel_.videoObjectKey(), 10,
                   [this, alive = std::weak_ptr<int>(alive_)](std::optional<platform::Error> e) {
                       if (e && alive.lock())
                           previewImageFailed(*e);
                   });
}

// A downloaded video can supply its own picture: a frame at 10 seconds, matching the time point of
// the picture that failed. Other videos get an error picture.
void VideoPreviewItem::previewImageFailed(const platform::Error& error) {
    const std::string key = currentModel_.videoObjectKey();
    if (QorinDataManager::sharedInstance().fetchVideoState(key) == kVideoDownloaded) {
        const std::string path = PreferencesModel::sharedInstance().videoPathWithLastPath(
            PreferencesModel::localVideoName(key).value_or(""));
        platform::current().stillFrames().generateImageAtTime(
            path, 10.0, platform::StillFrameOptions{true},
            [this,
             alive = std::weak_ptr<int>(alive_)](const std::shared_ptr<platform::Image>& frame) {
                // Liveness is tested before anything is read through this, since the frame may
                // arrive after the cell is gone. Without a frame the placeholder simply remains.
                if (!alive.lock() || !frame)
                    return;
                auto fitted = frame->resizeImageWithSize(cellSize().width, cellSize().height);
                if (!fitted)
                    return;
                // The view shows files: the frame is kept beside the cached pictures.
                auto jpeg = platform::current().imageCodec().jpegData(*fitted);
                if (!jpeg)
                    return;
                // The "frame:" prefix gives the frame a different hash, and so a different file,
                // from a picture stored under a web address.
                const auto file = ImageLoader::sharedInstance().diskFileFor(
                    "frame:" + currentModel_.videoObjectKey());
                if (platform::writeFileAtomically(file, *jpeg))
                    view_.setImage("preImageView", file.string());
            });
        return;
    }
    // Only an HTTP status error carries a status in its code; other kinds count as 0. A 404 answer
    // therefore picks "image_error_404_1.png", while a failed connection picks
    // "image_error_1.png". The names pass through localized(), so a translation can supply another
    // picture.
    const long status = error.kind == platform::Error::Kind::Status ? error.code : 0;
    view_.setImage("preImageView",
                   imagePath(platform::localized(status == 404 ? "image_error_404_1.png"
                                                               : "image_error_1.png")));
}

void VideoPreviewItem::mouseEntered() {
    view_.setHidden("toolsView", false);
    view_.setHidden("saveVideoButton", QorinDataManager::sharedInstance().fetchVideoState(
                                           currentModel_.videoObjectKey()) != kVideoDownloaded);
}

void VideoPreviewItem::mouseExited() {
    view_.setHidden("toolsView", true);
}

// One button with three meanings, chosen by the state at the moment of the press: set a downloaded
// video, cancel a queued one, or start a new download.
void VideoPreviewItem::downloadAction() {
    const std::string key = currentModel_.videoObjectKey();
    auto& manager = QorinDataManager::sharedInstance();
    const int state = manager.fetchVideoState(key);
    // An outdated app is refused new downloads only; videos already downloaded or queued still go
    // through the branches below.
    if (QorinCommon::isOutOldVersion() && state == kVideoNotDownloaded) {
        platform::AlertRequest alert;
        alert.style = platform::AlertStyle::Informational;
        alert.messageText = platform::localized(
            "This wallpaper is no longer available on old versions. Please update to the latest "
            "version in Mac App Store.");
        alert.buttons = {platform::localized("Update"), platform::localized("Cancel")};
        alerts().beginSheet(alert, sheetWindow, [](int response) {
            if (response == platform::kAlertFirstButtonReturn)
                QorinCommon::updateApp();
        });
        return;
    }
    if (state == kVideoDownloaded) {
        setToDesktop(key);
    } else if (state == kVideoQueued) {
        // Listening stops before the task is cancelled, so a notification sent by the cancelling
        // would not redraw this cell. The buttons and the bar are therefore reset by hand, the bar
        // to 0 for the next attempt.
        removeDownloadNotificaiton(key);
        view_.setText("downloadButton", platform::localized("Download"));
        view_.setHidden("progressIndicator", true);
        view_.setHidden("progressBackView", true);
        view_.setIntValue("progressIndicator", 0);
        manager.cancelDownloadingTask(key);
    } else if (state == kVideoNotDownloaded) {
        // The download below starts whatever the user answers to the prompt.
        showRatePromptIfDue();
        // The observer is added before the download starts, so that even the earliest notification
        // reaches the cell.
        addDownloadNotificaiton(key);
        view_.setText("downloadButton", platform::localized("Cancel Download"));
        view_.setHidden("progressIndicator", false);
        view_.setHidden("progressBackView", false);
        manager.downloadVideo(key);
    }
}

// With a single screen the video is set at once and the stored display choice is left as it is;
// with more, a sheet asks first.
void VideoPreviewItem::setToDesktop(const std::string& key) {
    const auto screens = platform::current().screens().screens();
    if (screens.size() <= 1) {
        PreferencesModel::sharedInstance().setVideoPath(key);
        return;
    }
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Informational;
    alert.messageText = platform::localized("Set to:");
    alert.buttons.push_back(platform::localized("All Displays"));
    for (std::size_t i = 0; i < screens.size(); ++i)
        alert.buttons.push_back(displayTitle(i));
    alert.buttons.push_back(platform::localized("Cancel"));
    // The button's position is also the display type: with two screens, 0 is all displays, 1 and 2
    // are the screens, and 3 is Cancel.
    const int cancelIndex = static_cast<int>(alert.buttons.size()) - 1;
    alerts().beginSheet(alert, sheetWindow, [key, cancelIndex](int response) {
        // The remainder turns a response into a button position: 1002 and 2 both give 2, the
        // second screen. Cancel and anything beyond it change nothing.
        const int index = response % 1000;
        if (response < 0 || index >= cancelIndex)
            return;
        auto& settings = PreferencesModel::sharedInstance();
        // The display choice goes in before the path, so it is already in place when the new video
        // is set.
        settings.setDisplaysType(index);
        settings.setVideoPath(key);
    });
}

void VideoPreviewItem::showRatePromptIfDue() {
    if (!QorinCommon::shouldShowViewType(QorinCommon::kRatePromptView))
        return;
    // The prompt is due on odd days after installation only: days 1, 3 and 5 qualify, days 0, 2
    // and 4 do not.
    const auto days = QorinCommon::sharedInstance().appInstallDays();
    if (days <= 0 || days % 2 == 0)
        return;
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Informational;
    alert.messageText = platform::localized(
        "Downloading ...\n\nEnjoying the app? We’d appreciate your support with a rating! 🎉🎉");
    alert.buttons = {platform::localized("Rate Us"), platform::localized("Cancel")};
    alerts().beginSheet(alert, sheetWindow, [](int response) {
        if (response != platform::kAlertFirstButtonReturn)
            return;
        QorinCommon::rateApp();
        // The prompt is recorded as shown only when the user agrees to rate; Cancel records
        // nothing here.
        QorinCommon::showViewDidShowed(QorinCommon::kRatePromptView);
    });
}

// The notification serves only as a signal: state and progress are fetched again for the current
// record. Progress is a fraction scaled to whole percent and cut off, so 0.375 shows as 37.
void VideoPreviewItem::updateDownloadStateAction() {
    const std::string key = currentModel_.videoObjectKey();
    auto& manager = QorinDataManager::sharedInstance();
    const int state = manager.fetchVideoState(key);
    updateButtonsWithState(state);
    if (state == kVideoQueued)
        view_.setIntValue("progressIndicator",
                          static_cast<int>(100.0 * manager.getDownloadingTaskProgress(key)));
}

void VideoPreviewItem::addDownloadNotificaiton(const std::string& key) {
    auto& center = platform::defaultCenter();
    // Dropping all earlier registrations means a cell listens to one key at most, and that a
    // repeated call does not run the handler twice.
    center.removeObserver(this);
    center.addObserver(this, key,
                       [this](const platform::Notification&) { updateDownloadStateAction(); });
}

void VideoPreviewItem::removeDownloadNotificaiton(const std::string& key) {
    platform::defaultCenter().removeObserver(this, key);
}

void VideoPreviewItem::deleteButtonAction() {
    const std::string key = currentModel_.videoObjectKey();
    auto& settings = PreferencesModel::sharedInstance();
    if (cellType_ == 1) {
        settings.deleteVideoFromPlaylist(key);
    } else {
        // Deleting the file also takes the video off the playlist, which would otherwise still
        // name a file that is gone. In a playlist cell the file itself is kept.
        QorinDataManager::sharedInstance().deleteVideo(key);
        settings.deleteVideoFromPlaylist(key);
        view_.setHidden("saveVideoButton", true);
    }
    if (cellType_ == 2) {
        // updateItemWithModel() takes a reference and assigns it to currentModel_, so it is given
        // a copy instead of the member it overwrites. Type 2 cells are redrawn in place; other
        // types leave the refresh to deleteBlock.
        const PopularVideoModel model = currentModel_;
        updateItemWithModel(model, cellType_);
    } else if (deleteBlock) {
        deleteBlock();
    }
}

void VideoPreviewItem::addToPlayListAction() {
    PreferencesModel::sharedInstance().addVideoToPlaylist(currentModel_.videoObjectKey());
    // The video is looked up in the playlist again, which hides the button once it is listed.
    updateAddToPlayListButtonState();
}

void VideoPreviewItem::saveVideoButtonAction() {
    const std::string key = currentModel_.videoObjectKey();
    platform::SavePanelOptions options;
    options.title = platform::localized("Save as...");
    options.nameFieldStringValue = platform::lastPathComponent(key);
    options.allowedFileTypes = {platform::pathExtension(key)};
    options.extensionHidden = false;
    options.allowsOtherFileTypes = true;
    options.canCreateDirectories = true;
    // The source path and the window are copied into the handler, which does not use this: the
    // cell may show another record by the time the user picks a destination.
    const std::string source = PreferencesModel::sharedInstance().localVideoPathWithPath(key);
    platform::current().views().savePanel().begin(
        options, [source, window = sheetWindow](std::optional<std::string> destination) {
            if (!destination)
                return;
            // The panel asked before replacing: the copy goes through a
            // temporary name and a rename, so a confirmed replace replaces.
            if (platform::copyFileAtomically(source, *destination))
                return;
            platform::AlertRequest alert;
            alert.style = platform::AlertStyle::Warning;
            alert.messageText = platform::localized("The video could not be saved.");
            alert.buttons = {platform::localized("OK")};
            alerts().beginSheet(alert, window, [](int) {});
        });
}

void VideoPreviewItem::previewAction() {
    if (!previewBlock)
        return;
    // A file from a sub-folder of "Videos" has no clip of its own: it plays itself.
    if (const std::string key = currentModel_.videoObjectKey(); key.starts_with('/')) {
        previewBlock(key);
        return;
    }
    // Clips are found by file name alone within one of two folders, chosen by whether the record
    // is exclusive; the folders in the key are dropped.
    const std::string folder = currentModel_.isExclusive()
                                   ? "Tavrelle/ExclusiveVideos/"
                                   : "Tavrelle/CollectionVideos/Videos/00_preview/";
    previewBlock(routeBucketBase() + folder +
                 platform::lastPathComponent(currentModel_.videoObjectKey()));
}

}  // namespace parvonel
