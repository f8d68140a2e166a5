#include "platform/Popover.h"

#include "platform/Platform.h"

namespace platform {

void Popover::showRelativeToRect(Rect rect, StatusItem* anchor, RectEdge edge) {
    if (!content_)
        return;
    LayoutView& view = content_->view();
    keepAlive_ = shared_from_this();
    shown_ = true;
    current().shared<ShownPopovers>().add(keepAlive_);
    present(view, rect, anchor, edge);
}

void Popover::close() {
    if (!shown_)
        return;
    shown_ = false;
    dismiss();
    if (auto didClose = std::move(didClose_))
        didClose();
    // The controller that asked for the close may still be on the stack: let
    // go of it, and of this popover, once the current event is done.
    auto self = std::move(keepAlive_);
    if (!self)
        return;
    current().mainRunLoop().post([self] { self->content_.reset(); });
}

ShownPopovers::~ShownPopovers() {
    for (auto& weak : popovers_) {
        auto popover = weak.lock();
        if (!popover)
            continue;
        // Break the popover's hold on itself and on its controller.
        auto self = std::move(popover->keepAlive_);
        popover->content_.reset();
        popover->didClose_ = nullptr;
    }
}

void ShownPopovers::add(const std::shared_ptr<Popover>& popover) {
    std::erase_if(popovers_, [](const std::weak_ptr<Popover>& w) { return w.expired(); });
    popovers_.push_back(popover);
}

}  // namespace platform
