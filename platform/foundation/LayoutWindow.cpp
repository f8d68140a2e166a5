/*
 * Links a window to its sheet through two pointers, one on each side, that are set and cleared
 * together. beginSheet() makes the link and stores the completion, endSheet() undoes it and passes
 * on the return code, and close() on a sheet goes through its parent.
 */
#include "platform/LayoutWindow.h"

#include "platform/Platform.h"
#include "platform/SystemEvents.h"

namespace platform {

LayoutWindow::~LayoutWindow() {
    if (sheet_)
        sheet_->sheetParent_ = nullptr;
    if (sheetParent_) {
        sheetParent_->sheet_ = nullptr;
        sheetParent_->sheetCompletion_ = nullptr;
    }
}

void LayoutWindow::close() {
    if (!isVisible())
        return;
    if (sheetParent_) {
        sheetParent_->endSheet(*this, kModalResponseAbort);
        return;
    }
    if (sheet_)
        endSheet(*sheet_, kModalResponseAbort);
    orderOut();
    // Last: an observer may destroy this window's owner.
    defaultCenter().post(kWindowWillCloseNotification, this);
}

void LayoutWindow::beginSheet(LayoutWindow& sheet, std::function<void(int)> completion) {
    // A refused sheet still gets its completion called, at once and with the abort code.
    if (sheet_ || &sheet == this || sheet.sheetParent_) {
        if (completion)
            completion(kModalResponseAbort);
        return;
    }
    sheet_ = &sheet;
    sheet.sheetParent_ = this;
    sheetCompletion_ = std::move(completion);
    presentSheet(sheet);
}

void LayoutWindow::endSheet(LayoutWindow& sheet, int returnCode) {
    if (sheet_ != &sheet)
        return;
    // Unlinked before the completion runs, so that it may begin another sheet on this window.
    sheet_ = nullptr;
    sheet.sheetParent_ = nullptr;
    dismissSheet(sheet);
    // Last: the completion may let go of the sheet or of this window.
    if (auto completion = std::move(sheetCompletion_))
        completion(returnCode);
}

}  // namespace platform
