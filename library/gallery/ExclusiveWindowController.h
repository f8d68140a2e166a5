#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/common/LibraryServices.h"
#include "library/catalog/PopularVideoModel.h"
#include "library/gallery/GalleryCells.h"
#include "library/gallery/GalleryPages.h"
#include "library/gallery/VideoPreviewItem.h"
#include "platform/NotificationCenter.h"

namespace parvonel {

class QorinVideoPreviewWindowController;

// The exclusive wallpapers in a window of their own: three category groups,
// the work-friendly setting, pages of 40 and the check box that merges them
// into the gallery's Workshop list. Every opening builds it afresh.
class ExclusiveWindowController : public GalleryWindowController {
  public:
    using Records = std::vector<PopularVideoModel>;
    ExclusiveWindowController();
    ~ExclusiveWindowController() override;

    // Stops and releases the preview window.
    void clickClosed() override;

    // Actions of the layout's controls.
    void selectTypeDidChanged();
    void mergeIntoWorkshopButtonAction();
    void leftPageButtonAction();
    void rightPageButtonAction();
    void pageButtonAction();

    void updateWallpapersFromWeb();
    void updateCollectionViewData();
    void updateCollectionWithPage(int page);
    // Plays a cell's clip, or the downloaded file of its name.
    void showPreviewWindowController(const std::string& url);

    const std::set<std::string>& videoTypeSet() const { return videoTypeSet_; }
    const Records& allVideosListArray() const { return allVideosListArray_; }
    const Records& dataArray() const { return dataArray_; }
    const Records& pageDataArray() const { return pageDataArray_; }
    int currentPage() const { return pages_.currentPage(); }
    int maxPage() const { return pages_.maxPage(); }
    QorinVideoPreviewWindowController* previewWindowCotroller() const {
        return previewWindowCotroller_.get();
    }
    VideoPreviewItem* item(std::size_t index) { return cells_.item(index); }

    // The released exclusive list, newest first (the catalog manager's by default).
    std::function<Records()> exclusiveList;
    // Asks for a longer exclusive list; the completion may run once per region.
    std::function<void(std::function<void()>)> refreshExclusiveList;

  protected:
    void windowDidLoad() override;

  private:
    void configreView();
    void refeshSelectedVideoType();
    void workFriendlyChanged(const platform::Notification& notification);
    void reloadGrid();

    std::unique_ptr<QorinVideoPreviewWindowController> previewWindowCotroller_;
    Records allVideosListArray_;
    Records dataArray_;
    Records pageDataArray_;
    std::set<std::string> videoTypeSet_;
    GalleryPages pages_{{"leftButton", "pagePopUpButton", "rightButton"}};
    GalleryCells cells_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace parvonel
