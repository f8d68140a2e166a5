/*
 * Divides a number of records into pages and keeps the chooser and its two neighbours in line with
 * them. reset must come first, since the other calls rely on the counts it stores.
 */
#include "library/gallery/GalleryPages.h"

#include <cmath>
#include <vector>

namespace parvonel {

void GalleryPages::reset(platform::LayoutView& view, std::size_t records) {
    records_ = records;
    // Counted in single precision, as the page chooser always was.
    const int pages = static_cast<int>(std::ceil(static_cast<float>(records) / kPageSize));
    std::vector<std::string> items;
    for (int p = 1; p <= pages; ++p)
        items.push_back(std::to_string(p) + " / " + std::to_string(pages));
    view.setItems(controls_.chooser, items);
    maxPage_ = pages - 1;
    // Pages count from 0 here but from 1 in the chooser, and -1 means there are none.
    currentPage_ = items.empty() ? -1 : 0;
    for (const char* name : {controls_.previous, controls_.chooser, controls_.next})
        view.setHidden(name, items.empty());
}

GalleryPages::Range GalleryPages::show(platform::LayoutView& view, int page) {
    if (page < 0 || page > maxPage_)
        return {};
    view.setIntValue(controls_.chooser, page);
    const std::size_t from = static_cast<std::size_t>(kPageSize) * page;
    // The last page takes the remainder: with 40 to a page, page 2 of 95 records starts at 80 and
    // holds 15.
    return {from, page == maxPage_ ? records_ - from : static_cast<std::size_t>(kPageSize)};
}

int GalleryPages::previous() {
    // The current page moves only if there is one before it.
    return currentPage_ > 0 ? --currentPage_ : -1;
}

int GalleryPages::next() {
    return currentPage_ < maxPage_ ? ++currentPage_ : -1;
}

int GalleryPages::chosen(const platform::LayoutView& view) {
    currentPage_ = view.intValue(controls_.chooser);
    return currentPage_;
}

}  // namespace parvonel
