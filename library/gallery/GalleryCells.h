#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/catalog/PopularVideoModel.h"
#include "library/gallery/VideoPreviewItem.h"
#include "platform/LayoutWindow.h"

namespace parvonel {

// The cells of a gallery window's grid "collectionView", one per record shown;
// a cell lives as long as its view in the grid.
class GalleryCells {
  public:
    using Configure = std::function<void(VideoPreviewItem& item, std::size_t index)>;

    // One cell of `cellType` per record, its sheets shown on `window`;
    // `configure` then sets each cell's callbacks.
    void reload(platform::LayoutWindow& window, const std::vector<PopularVideoModel>& records,
                std::int64_t cellType, const Configure& configure);
    VideoPreviewItem* item(std::size_t index) const {
        return index < items_.size() ? items_[index].get() : nullptr;
    }
    void clear() { items_.clear(); }

  private:
    std::vector<std::unique_ptr<VideoPreviewItem>> items_;
};

// What a cell's preview plays: the downloaded file of the clip's name, else
// the clip itself.
std::string previewAddress(const std::string& clipUrl);

}  // namespace parvonel
