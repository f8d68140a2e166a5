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
#include "library/gallery/PlaylistSettingWindowController.h"
#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "library/gallery/UploadVideoWindowController.h"
#include "library/gallery/VideoPreviewItem.h"
#include "platform/NotificationCenter.h"

namespace parvonel {

// The gallery: the Downloaded, Playlist and Workshop tabs in one grid of
// cells; on the Workshop tab ten categories, five filters, a tag search, pages
// of 40 and the download route. Every change rebuilds the shown list whole.
class PopularVideoWindowController : public GalleryWindowController {
  public:
    using Records = std::vector<PopularVideoModel>;
    static constexpr int kPageSize = 40;

    explicit PopularVideoWindowController(std::int64_t type);
    ~PopularVideoWindowController() override;

    void clickClosed() override;

    // Actions of the layout's controls.
    void downloadedTypeChanged();
    void selectTypeDidChanged(const std::string& button);
    void buttonAllTypeAction();
    void buttonNoneTypeAction();
    void startSearch();
    void routeLineButtonAction();
    void routLineHelpButton();
    void leftPageButtonAction();
    void pageButtonAction();
    void rightPageButtonAction();
    void updateButtonAction();
    void exclusiveWindowButtonAction();
    void playSettingsAction();
    void uploadButtonAction();

    // Plays a cell's clip in the preview window, the local copy once downloaded.
    void showPreviewWindowController(const std::string& url);
    QorinVideoPreviewWindowController* previewWindowCotroller() const {
        return previewWindowCotroller_.get();
    }
    PlaylistSettingWindowController* playSettings() const { return playSettings_.get(); }
    UploadVideoWindowController* uploadWindowCotroller() const {
        return uploadWindowCotroller_.get();
    }

    void refreshCollectionView();
    void updateWallpapersFromWeb();
    void updateCollectionViewData();
    void updateCollectionWithPage(int page);
    static Records transferImagePathToModel(const std::vector<std::string>& names);

    std::int64_t windowType() const { return windowType_; }
    const std::set<std::string>& videoTypeSet() const { return videoTypeSet_; }
    const Records& allVideosListArray() const { return *allVideosListArray_; }
    const Records& availableVideosListArray() const { return *availableVideosListArray_; }
    // The records of the tab that passed the filters, in the list they came from.
    const std::vector<const PopularVideoModel*>& dataArray() const { return dataArray_; }
    const Records& pageDataArray() const { return pageDataArray_; }
    int currentPage() const { return pages_.currentPage(); }
    int maxPage() const { return pages_.maxPage(); }
    // The cells of the grid, one per record of the page.
    VideoPreviewItem* item(std::size_t index) { return cells_.item(index); }

    // The released list of a catalog (the catalog manager's by default).
    std::function<Records(bool exclusive)> videosList;

  protected:
    void windowDidLoad() override;

  private:
    void configureVideoTypes();
    void configureView();
    void configureNotification();
    void updateVideoButtonsEnabled(bool enabled);
    void updateRenferences(const platform::Notification& notification);
    void reloadGrid();
    bool passes(const PopularVideoModel& record) const;
    bool isOn(const char* button);
    void showInformation(const std::string& messageKey);
    void subWindowWillClose(const platform::Notification& notification);
    void beginSheet(QorinBaseWindowController& sheet);

    std::int64_t windowType_;
    std::set<std::string> videoTypeSet_;
    // Lists are replaced whole, never edited, so they are shared, not copied.
    using List = std::shared_ptr<const Records>;
    List allVideosListArray_ = std::make_shared<const Records>();
    List availableVideosListArray_ = allVideosListArray_;
    List dataSource_;  // what dataArray_ points into
    std::vector<const PopularVideoModel*> dataArray_;
    Records pageDataArray_;
    GalleryPages pages_{{"leftPageButton", "pageButton", "rightPagrButton"}};
    GalleryCells cells_;
    std::unique_ptr<QorinVideoPreviewWindowController> previewWindowCotroller_;
    std::unique_ptr<PlaylistSettingWindowController> playSettings_;
    std::unique_ptr<UploadVideoWindowController> uploadWindowCotroller_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace parvonel
