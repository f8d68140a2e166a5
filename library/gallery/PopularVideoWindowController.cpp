/*
 * Fills a grid of videos in stages: a full list from the catalog, the part of it that a tag search
 * leaves, the records that pass the category and filter buttons, and one page of those copied for
 * the cells. The Downloaded and Playlist tabs skip search, filters and pages.
 * refreshCollectionView renews the full list, and updateCollectionViewData rebuilds all that
 * follows from it, so actions change their state first and then call it. Work that may run later
 * holds a weak reference to alive_ and does nothing once the controller is gone.
 */
#include "library/gallery/PopularVideoWindowController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/common/Notifications.h"
#include "core/common/QorinCommon.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "platform/Alert.h"
#include "platform/Menu.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace parvonel {

namespace {

// Ties a button's outlet name to its number; for a category, that number as decimal text is what
// record.category() is compared with.
struct Tagged {
    const char* outlet;
    int tag;
};

// The tags must stay in step with configureVideoTypes, which inserts "1" to "10": a category added
// here alone would not be switched on at load or by the button for all types.
constexpr Tagged kCategories[] = {
    {"buttonTypeAnime", 1},  {"buttonTypeScenery", 2},  {"buttonTypeCute", 3},
    {"buttonTypeGame", 4},   {"buttonTypeCreative", 5}, {"buttonTypeAcient", 6},
    {"buttonTypeBeauty", 7}, {"buttonTypeMusic", 8},    {"buttonTypeMovie", 9},
    {"buttonTypeAI", 10},
};
// Numbered from 101 to stay clear of the categories. The filtering itself reads the button states,
// not these tags; only 105 is tested by number.
constexpr Tagged kFilters[] = {
    {"button4k", 101},   {"buttonAudio", 102},        {"buttonPopular", 103},
    {"buttonWide", 104}, {"buttonWorkFriendly", 105},
};
// Shown on the Workshop tab only.
constexpr const char* kWorkshopControls[] = {
    "routeLineButton", "routeLineLabel", "routeLineHelpButton", "leftPageButton", "pageButton",
    "rightPagrButton", "buttonTypeAll",  "buttonTypeNone",      "searchField",    "exclusiveButton",
};

// Gives 0 for an outlet in neither table; no button in the tables uses that tag.
int tagOf(const std::string& outlet) {
    for (const auto& c : kCategories) {
        if (outlet == c.outlet)
            return c.tag;
    }
    for (const auto& f : kFilters) {
        if (outlet == f.outlet)
            return f.tag;
    }
    return 0;
}

// Independent of the locale. Bytes of multi-byte UTF-8 characters lie outside A to Z and pass
// unchanged.
char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII letters only: the tags' other scripts have no case.
std::string lowered(std::string text) {
    for (char& c : text)
        c = lowerAscii(c);
    return text;
}

// Whether text, lower-cased, holds needle (already lower-cased).
bool containsLowered(const std::string& text, const std::string& needle) {
    // Lowers the text while comparing, which saves a copy per record. Only the text side is
    // lowered, so a needle with a capital letter would never match.
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                       [](char a, char b) { return lowerAscii(a) == b; }) != text.end();
}

// The filter buttons' states, read once before the loop so that the view is not asked again for
// every record.
struct FilterStates {
    bool fourK, audio, popular, wide, workFriendly;
};

}  // namespace

PopularVideoWindowController::PopularVideoWindowController(std::int64_t type)
    : GalleryWindowController("PopularVideoWindowController"), windowType_(type) {
    // A public member, so another source can be put in its place; refreshCollectionView takes both
    // catalogs through it.
    videosList = [](bool exclusive) {
        return QorinDataManager::sharedInstance().getVideosList(exclusive);
    };
}

PopularVideoWindowController::~PopularVideoWindowController() {
    // The cells go first, while the members their callbacks use still exist.
    cells_.clear();
    if (previewWindowCotroller_)
        previewWindowCotroller_->willCloseWindow();
    // The observers capture a plain this, so they must be gone before the object is.
    platform::defaultCenter().removeObserver(this);
}

void PopularVideoWindowController::windowDidLoad() {
    GalleryWindowController::windowDidLoad();
    configureVideoTypes();
    auto& v = view();
    v.setText("uploadButton", platform::localized("Upload"));
    v.setText("exclusiveButton", platform::localized("⭐Exclusive"));
    v.setText("buttonWide", platform::localized("Widescreen"));
    v.setText("buttonWorkFriendly", platform::localized("Work-friendly"));
    // Must be set before the first rebuild, which reads this button's state. It is the one filter
    // whose state is kept in the preferences.
    v.setState("buttonWorkFriendly", PreferencesModel::sharedInstance().showWorkFriendly()
                                         ? platform::kControlStateOn
                                         : platform::kControlStateOff);
    v.setText("buttonTypeAI", platform::localized("Artwork"));
    // Each action keeps its own copy of the outlet name, so a single handler serves all the
    // category and filter buttons.
    for (const auto& c : kCategories)
        v.setAction(c.outlet, [this, o = std::string(c.outlet)] { selectTypeDidChanged(o); });
    for (const auto& f : kFilters)
        v.setAction(f.outlet, [this, o = std::string(f.outlet)] { selectTypeDidChanged(o); });
    v.setAction("downloadTypeButton", [this] { downloadedTypeChanged(); });
    v.setAction("buttonTypeAll", [this] { buttonAllTypeAction(); });
    v.setAction("buttonTypeNone", [this] { buttonNoneTypeAction(); });
    v.setAction("searchField", [this] { startSearch(); });
    v.setAction("routeLineButton", [this] { routeLineButtonAction(); });
    v.setAction("routeLineHelpButton", [this] { routLineHelpButton(); });
    v.setAction("leftPageButton", [this] { leftPageButtonAction(); });
    v.setAction("pageButton", [this] { pageButtonAction(); });
    v.setAction("rightPagrButton", [this] { rightPageButtonAction(); });
    v.setAction("versionButton", [this] { updateButtonAction(); });
    v.setAction("exclusiveButton", [this] { exclusiveWindowButtonAction(); });
    v.setAction("playSettingButton", [this] { playSettingsAction(); });
    v.setAction("uploadButton", [this] { uploadButtonAction(); });
    configureView();
    configureNotification();
}

void PopularVideoWindowController::configureVideoTypes() {
    // Only adds: entries already in the set stay, and duplicates have no effect.
    for (int i = 1; i <= 10; ++i)
        videoTypeSet_.insert(std::to_string(i));
}

void PopularVideoWindowController::configureView() {
    auto& v = view();
    v.setText("versionTextField", platform::localized("Version:") + " " +
                                      QorinCommon::versionString().value_or("(null)"));
    v.setHidden("versionButton", !QorinCommon::isOldVersion());
    // Sets the tab from the constructor's type: 0 is Downloaded, 1 Playlist, 2 Workshop. It has to
    // precede the refresh, since the rebuild takes the tab from this control and not from
    // windowType_.
    v.setIntValue("downloadTypeButton", static_cast<int>(windowType_));
    v.setIntValue("routeLineButton",
                  static_cast<int>(PreferencesModel::sharedInstance().rounteLine()));
    // Shows what the lists hold now, then asks the web for newer ones; the completion refreshes
    // the grid again.
    refreshCollectionView();
    updateWallpapersFromWeb();
}

void PopularVideoWindowController::configureNotification() {
    auto& center = platform::defaultCenter();
    // All three observers are registered under this, so the destructor removes them with one call.
    center.addObserver(this, kQorinWebPreferenceRefeshed,
                       [this](const platform::Notification&) { updateWallpapersFromWeb(); });
    center.addObserver(this, kPreferencesRefershNotification,
                       [this](const platform::Notification& n) { updateRenferences(n); });
    center.addObserver(this, platform::kWindowWillCloseNotification,
                       [this](const platform::Notification& n) { subWindowWillClose(n); });
}

void PopularVideoWindowController::subWindowWillClose(const platform::Notification& notification) {
    // Only the preview's own window: the controller stays for the next preview.
    if (previewWindowCotroller_ && previewWindowCotroller_->isWindowLoaded() &&
        notification.object == previewWindowCotroller_->window())
        previewWindowCotroller_->willCloseWindow();
}

void PopularVideoWindowController::showPreviewWindowController(const std::string& url) {
    if (!previewWindowCotroller_)
        previewWindowCotroller_ = std::make_unique<QorinVideoPreviewWindowController>();
    // This also registers again for the end of the clip, which willCloseWindow had stopped, so a
    // controller kept from an earlier preview can be used again.
    previewWindowCotroller_->updateWithUrl(previewAddress(url));
    previewWindowCotroller_->showWindowController();
}

void PopularVideoWindowController::updateRenferences(const platform::Notification& notification) {
    // This is the one preference that changes how refreshCollectionView puts its list together;
    // other keys leave the grid alone.
    if (notification.text == "merge_exclusive_wallpaper")
        refreshCollectionView();
}

void PopularVideoWindowController::clickClosed() {
    cells_.clear();
    if (previewWindowCotroller_) {
        previewWindowCotroller_->willCloseWindow();
        // Unlike subWindowWillClose, which keeps the controller, this destroys it; the next
        // preview makes a new one.
        previewWindowCotroller_.reset();  // its window goes with it
    }
}

void PopularVideoWindowController::refreshCollectionView() {
    // Posted, so callers return before the lists change. The capture is weak because a shared one
    // would keep alive_ going after the controller and defeat the test below.
    platform::mainRunLoop().post([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.lock())
            return;
        if (PreferencesModel::sharedInstance().mergeExclusiveWallpaper())
            allVideosListArray_ = std::make_shared<const Records>(
                QorinCommon::mergeWorkshop(videosList(false), videosList(true)));
        else
            allVideosListArray_ = std::make_shared<const Records>(videosList(false));
        // A refresh ends any search: the available list is the full one again.
        availableVideosListArray_ = allVideosListArray_;
        updateCollectionViewData();
    });
}

void PopularVideoWindowController::updateWallpapersFromWeb() {
    auto completion = [this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock())
            refreshCollectionView();
    };
    auto& manager = QorinDataManager::sharedInstance();
    // The completion goes to both updates when the exclusive list is merged, so the grid may be
    // rebuilt once for each.
    manager.updatePopurlarVideosFromWeb(completion);
    if (PreferencesModel::sharedInstance().mergeExclusiveWallpaper())
        manager.updateExclusiveVideosFromWeb(completion);
}

void PopularVideoWindowController::updateVideoButtonsEnabled(bool enabled) {
    auto& v = view();
    for (const char* name : kWorkshopControls)
        v.setHidden(name, !enabled);
    for (const auto& c : kCategories)
        v.setHidden(c.outlet, !enabled);
    for (const auto& f : kFilters)
        v.setHidden(f.outlet, !enabled);
}

bool PopularVideoWindowController::isOn(const char* button) {
    // Any state other than off counts as on, the same test that selectTypeDidChanged makes.
    return view().state(button) != platform::kControlStateOff;
}

void PopularVideoWindowController::updateCollectionViewData() {
    auto& v = view();
    const int segment = v.intValue("downloadTypeButton");
    window()->setTitle(platform::localized(segment == 0   ? "Downloaded"
                                           : segment == 1 ? "Playlist"
                                                          : "Workshop"));
    // Comes before pages_.reset, which hides the page controls again when no record passes the
    // filters.
    updateVideoButtonsEnabled(segment == 2);
    // These are raw pointers into dataSource_, so they are dropped before that list is replaced
    // and perhaps freed.
    dataArray_.clear();
    pageDataArray_.clear();
    // Both local tabs show their whole list at once, without categories, filters or pages.
    if (segment == 0 || segment == 1) {
        dataSource_ = std::make_shared<const Records>(transferImagePathToModel(
            segment == 0 ? QorinDataManager::allDownloadedVideoList()
                         : PreferencesModel::sharedInstance().fetchLocalPlayList()));
        for (const auto& record : *dataSource_)
            dataArray_.push_back(&record);
        pageDataArray_ = *dataSource_;
        reloadGrid();
        return;
    }
    // Sharing the list keeps the records behind dataArray_ alive when a search or refresh later
    // replaces availableVideosListArray_, so turning pages still works until the next rebuild.
    dataSource_ = availableVideosListArray_;
    const FilterStates on{isOn("button4k"), isOn("buttonAudio"), isOn("buttonPopular"),
                          isOn("buttonWide"), isOn("buttonWorkFriendly")};
    for (const auto& record : *dataSource_) {
        if (!videoTypeSet_.count(record.category()))
            continue;
        // Widescreen takes the place of 4K instead of adding to it: with both on, a widescreen
        // record that is not 4K passes. 4K counts only while widescreen is off.
        if (on.wide ? record.isWidescreen() == 0 : (on.fourK && !record.isFourK()))
            continue;
        // These filters add up: a record must meet every one that is on.
        if ((on.audio && !record.hasAudio()) || (on.popular && !record.isPopular()) ||
            (on.workFriendly && !record.isAtWork()))
            continue;
        dataArray_.push_back(&record);
    }
    // With 85 matches there are pages 0, 1 and 2, holding 40, 40 and 5 records; without matches
    // maxPage() is -1 and the grid is emptied.
    pages_.reset(v, dataArray_.size());
    if (pages_.maxPage() >= 0) {
        updateCollectionWithPage(0);
    } else {
        pageDataArray_.clear();
        reloadGrid();
    }
}

void PopularVideoWindowController::updateCollectionWithPage(int page) {
    // Also catches the -1 that the page buttons pass on when there is nowhere to go.
    if (page < 0 || page > pages_.maxPage())
        return;
    const auto range = pages_.show(view(), page);
    pageDataArray_.clear();
    // Copies the records, so a cell's deletion can edit the page without touching the shared list.
    // For the last of 85 records' pages, the range starts at 80 and counts 5.
    for (std::size_t i = range.from; i < range.from + range.count; ++i)
        pageDataArray_.push_back(*dataArray_[i]);
    reloadGrid();
}

void PopularVideoWindowController::reloadGrid() {
    cells_.reload(
        *window(), pageDataArray_, windowType_,
        [this, alive = std::weak_ptr<int>(alive_)](VideoPreviewItem& item, std::size_t i) {
            item.previewBlock = [this, alive](const std::string& url) {
                if (alive.lock())
                    showPreviewWindowController(url);
            };
            // Cleared first, so that a cell on the Workshop tab offers no deletion.
            item.deleteBlock = nullptr;
            if (windowType_ == 2)
                return;
            item.deleteBlock = [this, i, alive] {
                if (!alive.lock())
                    return;
                // After the cell's own work: the grid drops the cell.
                platform::mainRunLoop().post([this, i, alive] {
                    // Tested again because the controller may have gone between the posting and
                    // this run.
                    if (!alive.lock())
                        return;
                    // The index dates from the last reload. If two deletions are queued before the
                    // first one runs, the second may point past the shortened page.
                    if (i < pageDataArray_.size())
                        pageDataArray_.erase(pageDataArray_.begin() +
                                             static_cast<std::ptrdiff_t>(i));
                    reloadGrid();
                });
            };
        });
}

PopularVideoWindowController::Records PopularVideoWindowController::transferImagePathToModel(
    const std::vector<std::string>& names) {
    auto& manager = QorinDataManager::sharedInstance();
    // Both lists are fetched once, before the loop, and not for each name.
    const Records workshop = manager.getVideosList(false);
    const Records exclusive = manager.getVideosList(true);
    Records out;
    out.reserve(names.size());
    for (const auto& name : names) {
        // A name found in neither list still gives a record with just that name, so the result has
        // one record per name, in the same order.
        PopularVideoModel candidate;
        candidate.setVideoName(name);
        for (const Records* list : {&workshop, &exclusive}) {
            for (const auto& record : *list) {
                // The search does not stop at a match: the last one wins, so an exclusive record
                // replaces a workshop record of the same name.
                if (record.videoName() == name)
                    candidate = record;
            }
        }
        out.push_back(std::move(candidate));
    }
    return out;
}

void PopularVideoWindowController::downloadedTypeChanged() {
    // Set before the rebuild, because reloadGrid uses windowType_ to decide whether cells can be
    // deleted.
    windowType_ = view().intValue("downloadTypeButton");
    updateCollectionViewData();
}

void PopularVideoWindowController::selectTypeDidChanged(const std::string& button) {
    const int tag = tagOf(button);
    const bool on = view().state(button) != platform::kControlStateOff;
    if (on)
        videoTypeSet_.insert(std::to_string(tag));
    else
        videoTypeSet_.erase(std::to_string(tag));
    // Remembered so that windowDidLoad can restore the button next time.
    if (tag == 105)
        PreferencesModel::sharedInstance().setShowWorkFriendly(on);
    updateCollectionViewData();
}

void PopularVideoWindowController::buttonAllTypeAction() {
    // The set is what selects the records; the buttons are switched on only to match it.
    configureVideoTypes();
    for (const auto& c : kCategories)
        view().setState(c.outlet, platform::kControlStateOn);
    updateCollectionViewData();
}

void PopularVideoWindowController::buttonNoneTypeAction() {
    // With an empty set no record passes the category test, so the Workshop tab shows nothing
    // whatever the filters say.
    videoTypeSet_.clear();
    for (const auto& c : kCategories)
        view().setState(c.outlet, platform::kControlStateOff);
    updateCollectionViewData();
}

void PopularVideoWindowController::startSearch() {
    const std::string text = view().text("searchField");
    if (text.empty() || text == "(null)") {
        // Equal sizes mean that no search is narrowing the list: even a search that matched every
        // record left the same records in the same order, so no rebuild is needed.
        if (availableVideosListArray_->size() != allVideosListArray_->size()) {
            availableVideosListArray_ = allVideosListArray_;
            updateCollectionViewData();
        }
        return;
    }
    const std::string needle = lowered(text);
    auto results = std::make_shared<Records>();
    // Searches the full list, not the last results, so a shorter or different word can bring
    // records back.
    for (const auto& record : *allVideosListArray_) {
        if (containsLowered(record.engTag(), needle) || containsLowered(record.chinaTag(), needle))
            results->push_back(record);
    }
    availableVideosListArray_ = std::move(results);
    // Without a match the grid is not rebuilt: it keeps the records it had, which dataSource_
    // still holds, and only the message appears.
    if (!availableVideosListArray_->empty())
        updateCollectionViewData();
    else
        showInformation("No search results.");
}

void PopularVideoWindowController::routeLineButtonAction() {
    const int index = view().intValue("routeLineButton");
    auto& settings = PreferencesModel::sharedInstance();
    // Choosing the route already in use neither cancels downloads nor rebuilds the grid, though
    // the help below still appears for any route but the first.
    if (index != static_cast<int>(settings.rounteLine())) {
        settings.setRounteLine(index);
        QorinDataManager::sharedInstance().cancelAllDownloadingTask();
        // A change of route also ends a search, as a refresh does.
        availableVideosListArray_ = allVideosListArray_;
        updateCollectionViewData();
    }
    if (index != 0)
        routLineHelpButton();
}

void PopularVideoWindowController::routLineHelpButton() {
    showInformation(
        "The Hong Kong server is recommended. Also, choose the other servers depending on your "
        "location.\n\nIf you failed frequently, your Wi-Fi might block our servers for some "
        "reason. Please try the Mobile Hotspot(cellular data).");
}

void PopularVideoWindowController::showInformation(const std::string& messageKey) {
    platform::AlertRequest alert;
    alert.style = platform::AlertStyle::Informational;
    // The English sentence is itself the localization key, so a change to its wording has to be
    // made in the translations too.
    alert.messageText = platform::localized(messageKey);
    alert.buttons = {platform::localized("OK")};
    platform::current().views().alerts().beginSheet(alert, window(), [](int) {});
}

void PopularVideoWindowController::leftPageButtonAction() {
    updateCollectionWithPage(pages_.previous());
}

void PopularVideoWindowController::rightPageButtonAction() {
    updateCollectionWithPage(pages_.next());
}

void PopularVideoWindowController::pageButtonAction() {
    updateCollectionWithPage(pages_.chosen(view()));
}

void PopularVideoWindowController::updateButtonAction() {
    QorinCommon::updateApp();
}

void PopularVideoWindowController::exclusiveWindowButtonAction() {
    platform::defaultCenter().post(kQorinShowExclusiveWindowController);
}

}  // namespace parvonel

namespace parvonel {

void PopularVideoWindowController::playSettingsAction() {
    // Made on first use and kept afterwards, so opening the sheet again reuses the same
    // controller; the upload sheet works the same way.
    if (!playSettings_)
        playSettings_ = std::make_unique<PlaylistSettingWindowController>();
    beginSheet(*playSettings_);
}

void PopularVideoWindowController::uploadButtonAction() {
    if (!uploadWindowCotroller_)
        uploadWindowCotroller_ = std::make_unique<UploadVideoWindowController>();
    beginSheet(*uploadWindowCotroller_);
}

void PopularVideoWindowController::beginSheet(QorinBaseWindowController& sheet) {
    sheet.window()->close();  // in case it is still open
    window()->beginSheet(*sheet.window(), {});
}

}  // namespace parvonel
