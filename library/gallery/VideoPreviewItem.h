#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "library/catalog/PopularVideoModel.h"
#include "platform/Error.h"
#include "platform/Geometry.h"
#include "platform/LayoutView.h"
#include "platform/LayoutWindow.h"

namespace parvonel {

// The HTTPS base address of the current route's bucket, ending in "/".
std::string routeBucketBase();
// The preview picture's address of a key's video at a time point.
std::string previewImageAddress(const std::string& path, std::int64_t timePoint);
// Fills an image view with a video's preview picture: the placeholder at
// once, then the picture from the image loader; the completion gets the
// loader's error, or nothing on success.
void addImageToView(platform::LayoutView& view, const std::string& control, const std::string& path,
                    std::int64_t timePoint,
                    std::function<void(std::optional<platform::Error>)> completBlock = {});

// One cell of the gallery windows: one record's picture, tag line and the
// buttons of its download state. Works on a view it does not own (a cell of
// the window's grid); never caches the download state.
class VideoPreviewItem {
  public:
    static platform::Size cellSize() { return {403, 227}; }
    static double cellCountOfLine() { return 2.0; }

    explicit VideoPreviewItem(platform::LayoutView& view);
    ~VideoPreviewItem();
    VideoPreviewItem(const VideoPreviewItem&) = delete;
    VideoPreviewItem& operator=(const VideoPreviewItem&) = delete;

    void updateItemWithModel(const PopularVideoModel& model, std::int64_t cellType);

    void previewAction();
    void downloadAction();
    void deleteButtonAction();
    void addToPlayListAction();
    void saveVideoButtonAction();
    void mouseEntered();
    void mouseExited();

    std::function<void()> deleteBlock;
    std::function<void(const std::string&)> previewBlock;
    // The window the cell's alerts show on as sheets (null: on their own).
    platform::LayoutWindow* sheetWindow = nullptr;

    std::int64_t cellType() const { return cellType_; }
    const PopularVideoModel& currentModel() const { return currentModel_; }
    platform::LayoutView& view() { return view_; }

    void updateButtonsWithState(int state);
    void updateAddToPlayListButtonState();
    void updatePreviewImage();
    void addDownloadNotificaiton(const std::string& key);
    void removeDownloadNotificaiton(const std::string& key);
    void updateDownloadStateAction();

  private:
    void configureView();
    void setToDesktop(const std::string& key);
    void showRatePromptIfDue();
    void previewImageFailed(const platform::Error& error);

    platform::LayoutView& view_;
    std::int64_t cellType_ = 2;
    PopularVideoModel currentModel_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace parvonel
