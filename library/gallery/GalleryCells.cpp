/*
 * Keeps one item per cell view in step with the records shown, reusing items where the view is
 * unchanged, and picks the address a preview plays.
 */
#include "library/gallery/GalleryCells.h"

#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"

namespace parvonel {

void GalleryCells::reload(platform::LayoutWindow& window,
                          const std::vector<PopularVideoModel>& records, std::int64_t cellType,
                          const Configure& configure) {
    auto& grid = window.contentView();
    // Cells beyond the new count go before their views do.
    if (items_.size() > records.size())
        items_.resize(records.size());
    grid.setCellCount("collectionView", static_cast<int>(records.size()));
    items_.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto& item = items_[i];
        platform::LayoutView* cellView = grid.cell("collectionView", static_cast<int>(i));
        // A cell without a view leaves an empty slot, so the indexes of the others still match
        // their records.
        if (!cellView) {
            item.reset();
            continue;
        }
        // An item stays bound to the view it was made with, so it is rebuilt when the grid hands
        // out a different one.
        if (!item || &item->view() != cellView)
            item = std::make_unique<VideoPreviewItem>(*cellView);
        item->sheetWindow = &window;
        item->updateItemWithModel(records[i], cellType);
        configure(*item, i);
    }
}

std::string previewAddress(const std::string& clipUrl) {
    // A clip that is still queued plays from its own address.
    if (QorinDataManager::sharedInstance().fetchVideoState(clipUrl) == kVideoDownloaded)
        return PreferencesModel::sharedInstance().localVideoPathWithPath(clipUrl);
    return clipUrl;
}

}  // namespace parvonel
