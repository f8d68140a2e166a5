/*
 * Narrows the exclusive list in three steps: the whole list, the records that pass the category
 * and work-friendly filters, and the one page of those that the grid shows. A new list or a
 * changed filter runs updateCollectionViewData, which goes back to the first page, while paging
 * repeats only the last step. The category set must be filled before filtering, because an empty
 * set lets no record through. The window first shows what the catalog already holds and is filled
 * again when the web refresh answers.
 */
#include "library/gallery/ExclusiveWindowController.h"

#include <utility>

#include "core/common/Notifications.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace parvonel {

namespace {

// A button and the categories it lets through. No category stands in two groups, so switching one
// button off never hides records of another group.
struct Group {
    const char* outlet;
    std::vector<const char*> categories;
};

const Group kGroups[] = {
    {"animeButton", {"1", "4", "6", "10"}},
    {"peopleButton", {"7", "9"}},
    {"landscapeButton", {"2", "3", "5", "8"}},
};

}  // namespace

ExclusiveWindowController::ExclusiveWindowController()
    : GalleryWindowController("ExclusiveWindowController") {
    // Both functions are used as soon as the window loads, so a replacement has to be set before
    // that.
    exclusiveList = [] { return QorinDataManager::sharedInstance().getVideosList(true); };
    refreshExclusiveList = [](std::function<void()> completion) {
        QorinDataManager::sharedInstance().updateExclusiveVideosFromWeb(std::move(completion));
    };
}

ExclusiveWindowController::~ExclusiveWindowController() {
    cells_.clear();
    // The observers capture a bare this, so they must be gone before the object is.
    platform::defaultCenter().removeObserver(this);
}

void ExclusiveWindowController::windowDidLoad() {
    GalleryWindowController::windowDidLoad();
    window()->setTitle(platform::localized("Exclusive Gallery"));
    auto& v = view();
    // One handler serves the three buttons, because it reads all their states again and need not
    // know which was clicked.
    for (const auto& g : kGroups)
        v.setAction(g.outlet, [this] { selectTypeDidChanged(); });
    v.setAction("mergeButton", [this] { mergeIntoWorkshopButtonAction(); });
    v.setAction("leftButton", [this] { leftPageButtonAction(); });
    v.setAction("rightButton", [this] { rightPageButtonAction(); });
    v.setAction("pagePopUpButton", [this] { pageButtonAction(); });
    configreView();
    window()->makeFirstResponderTheWindow();
    auto& center = platform::defaultCenter();
    center.addObserver(this, kPreferencesRefershNotification,
                       [this](const platform::Notification& n) { workFriendlyChanged(n); });
    // A preview closed by itself stops playing, as the gallery window's does.
    center.addObserver(
        this, platform::kWindowWillCloseNotification, [this](const platform::Notification& n) {
            // The observer is not tied to one window, so the sender is compared with the preview's
            // window before anything is stopped.
            if (previewWindowCotroller_ && previewWindowCotroller_->isWindowLoaded() &&
                n.object == previewWindowCotroller_->window())
                previewWindowCotroller_->willCloseWindow();
        });
}

void ExclusiveWindowController::configreView() {
    view().setState("mergeButton", PreferencesModel::sharedInstance().mergeExclusiveWallpaper()
                                       ? platform::kControlStateOn
                                       : platform::kControlStateOff);
    // The categories and the list must both be in place before the first filtering. The web
    // refresh comes last, so its answer replaces a list that is already shown.
    refeshSelectedVideoType();
    allVideosListArray_ = exclusiveList();
    updateCollectionViewData();
    updateWallpapersFromWeb();
    // The layout gives the content area its 500 points of height.
}

void ExclusiveWindowController::refeshSelectedVideoType() {
    // Built from nothing each time, so a button switched off takes its categories out again.
    videoTypeSet_.clear();
    for (const auto& g : kGroups) {
        if (view().state(g.outlet) != platform::kControlStateOff)
            videoTypeSet_.insert(g.categories.begin(), g.categories.end());
    }
}

void ExclusiveWindowController::selectTypeDidChanged() {
    refeshSelectedVideoType();
    updateCollectionViewData();
}

void ExclusiveWindowController::workFriendlyChanged(const platform::Notification& notification) {
    // Other preferences leave the grid and the current page alone.
    if (notification.text == "work_friendly")
        updateCollectionViewData();
}

void ExclusiveWindowController::updateWallpapersFromWeb() {
    refreshExclusiveList([this, alive = std::weak_ptr<int>(alive_)] {
        // Posting puts the update off to a later turn of the main loop, even if the completion
        // runs at once. The token is checked there, just before use, since the controller may have
        // gone in between.
        platform::mainRunLoop().post([this, alive] {
            if (!alive.lock())
                return;
            allVideosListArray_ = exclusiveList();
            updateCollectionViewData();
        });
    });
}

void ExclusiveWindowController::mergeIntoWorkshopButtonAction() {
    PreferencesModel::sharedInstance().setMergeExclusiveWallpaper(view().state("mergeButton") !=
                                                                  platform::kControlStateOff);
}

void ExclusiveWindowController::updateCollectionViewData() {
    dataArray_.clear();
    pageDataArray_.clear();
    const bool workFriendly = PreferencesModel::sharedInstance().showWorkFriendly();
    for (const auto& record : allVideosListArray_) {
        if (videoTypeSet_.count(record.category()) && (!workFriendly || record.isAtWork()))
            dataArray_.push_back(record);
    }
    // With no record left maxPage() is -1 and page 0 would be turned away, so the grid is emptied
    // directly.
    pages_.reset(view(), dataArray_.size());
    if (pages_.maxPage() >= 0) {
        updateCollectionWithPage(0);
    } else {
        pageDataArray_.clear();
        reloadGrid();
    }
}

void ExclusiveWindowController::updateCollectionWithPage(int page) {
    // The pager answers -1 when there is no page to move to, which ends here with the grid
    // untouched.
    if (page < 0 || page > pages_.maxPage())
        return;
    const auto range = pages_.show(view(), page);
    const auto first = dataArray_.begin() + static_cast<std::ptrdiff_t>(range.from);
    pageDataArray_.assign(first, first + static_cast<std::ptrdiff_t>(range.count));
    reloadGrid();
}

void ExclusiveWindowController::leftPageButtonAction() {
    updateCollectionWithPage(pages_.previous());
}

void ExclusiveWindowController::rightPageButtonAction() {
    updateCollectionWithPage(pages_.next());
}

void ExclusiveWindowController::pageButtonAction() {
    updateCollectionWithPage(pages_.chosen(view()));
}

void ExclusiveWindowController::reloadGrid() {
    // No delete callback: a deleted video's cell turns back to "Download".
    cells_.reload(*window(), pageDataArray_, 2,
                  [this, alive = std::weak_ptr<int>(alive_)](VideoPreviewItem& item, std::size_t) {
                      // The token keeps a callback that outlives the controller from reaching it.
                      item.previewBlock = [this, alive](const std::string& url) {
                          if (alive.lock())
                              showPreviewWindowController(url);
                      };
                  });
}

void ExclusiveWindowController::showPreviewWindowController(const std::string& url) {
    // Built for the first preview and used again for later ones, until clickClosed releases it.
    if (!previewWindowCotroller_) {
        previewWindowCotroller_ = std::make_unique<QorinVideoPreviewWindowController>();
        previewWindowCotroller_->updateVisibleScreen();
    }
    // The address is worked out at each showing, so a clip downloaded since the last one plays
    // from its file.
    previewWindowCotroller_->updateWithUrl(previewAddress(url));
    previewWindowCotroller_->showWindowController();
}

void ExclusiveWindowController::clickClosed() {
    if (previewWindowCotroller_) {
        previewWindowCotroller_->willCloseWindow();
        previewWindowCotroller_.reset();  // its window goes with it
    }
    // The cells are bound to views of the grid, so they are let go at closing and not left to the
    // destructor.
    cells_.clear();
}

}  // namespace parvonel
