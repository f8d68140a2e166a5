/*
 * Loads the layout on first use, setting view_ before viewDidLoad() so that it can call view().
 */
#include "platform/ViewController.h"

#include "platform/Platform.h"

namespace platform {

LayoutView& ViewController::view() {
    if (!view_) {
        view_ = current().views().loadLayout(layoutName_);
        viewDidLoad();
    }
    return *view_;
}

}  // namespace platform
