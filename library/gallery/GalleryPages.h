#pragma once

#include <cstddef>
#include <string>

#include "platform/LayoutView.h"

namespace parvonel {

// The pages of a gallery's filtered list, 40 records each, behind a previous
// button, a page chooser ("1 / 3", "2 / 3", ...) and a next button. The
// buttons are never disabled: at the ends they do nothing.
class GalleryPages {
  public:
    static constexpr int kPageSize = 40;
    struct Controls {
        const char* previous;
        const char* chooser;
        const char* next;
    };
    // The records of one page: [from, from + count) of the list.
    struct Range {
        std::size_t from = 0;
        std::size_t count = 0;
    };

    explicit GalleryPages(Controls controls) : controls_(controls) {}

    // The chooser gets one item per page of `records`, the controls are
    // hidden when there is none; page 0 is current when there is one.
    void reset(platform::LayoutView& view, std::size_t records);
    // Selects `page` in the chooser and gives its records; nothing (count 0)
    // outside 0 ... maxPage().
    Range show(platform::LayoutView& view, int page);
    // The page to show after the previous or next button or a choice in the
    // chooser, which becomes current; -1 when the button does nothing.
    int previous();
    int next();
    int chosen(const platform::LayoutView& view);

    int currentPage() const { return currentPage_; }
    int maxPage() const { return maxPage_; }

  private:
    Controls controls_;
    std::size_t records_ = 0;
    int currentPage_ = -1;
    int maxPage_ = -1;
};

}  // namespace parvonel
