/*
 * Keeps screens, views and windows as in-memory state. A frame set on a window passes to its
 * content view, and a change of size there lays out the subviews that have constraints. Views own
 * their subviews through shared pointers and are pointed back to by raw ones, which are cleared
 * when the link ends.
 */
#include "platform/sim/SimWindowing.h"

#include <algorithm>

#include "platform/Screens.h"

namespace platform::sim {

SimScreens::SimScreens(NotificationCenter& center) : center_(center) {
    const Rect first{0, 0, 1920, 1080};
    screens_.push_back({first, first});
}

// The new list is in place before the notification goes out, so an observer that reads the screens
// then finds the new ones.
void SimScreens::setScreens(std::vector<Screen> screens) {
    screens_ = std::move(screens);
    center_.post(kApplicationDidChangeScreenParametersNotification);
}

void SimScreens::addScreen(const Rect& frame) {
    auto list = screens_;
    list.push_back({frame, frame});
    setScreens(std::move(list));
}

void SimScreens::removeScreen(std::size_t position) {
    if (position >= screens_.size())
        return;
    auto list = screens_;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    setScreens(std::move(list));
}

// Subviews are shared and may outlive this view; a back pointer left set would lead a later
// removeFromSuperview to a destroyed parent.
SimView::~SimView() {
    for (auto& child : subviews_) {
        if (auto* sim = dynamic_cast<SimView*>(child.get()))
            sim->superview_ = nullptr;
    }
}

void SimView::setFrame(const Rect& frame) {
    ++setFrameCount;
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    if (!resized)
        return;
    for (auto& child : subviews_) {
        if (auto* sim = dynamic_cast<SimView*>(child.get()))
            sim->layOut();
    }
}

void SimView::addSubview(std::shared_ptr<View> subview) {
    if (!subview || subview.get() == this)
        return;
    // Held while it leaves its old superview, which may own the last reference.
    auto keep = subview;  // NOLINT(performance-unnecessary-copy-initialization)
    subview->removeFromSuperview();
    subviews_.push_back(keep);
    if (auto* sim = dynamic_cast<SimView*>(keep.get())) {
        sim->superview_ = this;
        sim->layOut();
    }
}

void SimView::removeFromSuperview() {
    if (superview_ == nullptr)
        return;
    SimView* parent = superview_;
    // Cleared first because detachChild may drop the last reference and destroy this view; no
    // member may be touched after that call.
    superview_ = nullptr;
    parent->detachChild(this);
}

void SimView::detachChild(View* child) {
    std::erase_if(subviews_, [child](const auto& v) { return v.get() == child; });
}

void SimView::setLayoutConstraints(std::optional<LayoutConstraints> constraints) {
    constraints_ = constraints;
    layOut();
}

void SimView::layOut() {
    if (!constraints_ || superview_ == nullptr)
        return;
    // The result is assigned directly, so a layout does not raise setFrameCount.
    frame_ = constraints_->frameIn(superview_->bounds(), frame_);
}

SimWindow::SimWindow(SimWindowServer& server, const Clock& clock, const Rect& frame,
                     unsigned styleMask)
    : SimAlphaValue(clock), server_(server), frame_(frame), styleMask_(styleMask) {
    // The server keeps a bare pointer, which the destructor takes out again, so the server must
    // outlive its windows.
    server_.windows_.push_back(this);
}

SimWindow::~SimWindow() {
    std::erase(server_.windows_, this);
}

void SimWindow::setFrame(const Rect& frame, bool, bool) {
    ++setFrameCount;
    frame_ = frame;
    // The content view has the window's size but its own origin: a window at 100, 50 sized 800 by
    // 600 gives it 0, 0, 800, 600.
    if (content_)
        content_->setFrame({0, 0, frame.width, frame.height});
}

void SimWindow::setContentView(std::shared_ptr<View> view) {
    content_ = std::move(view);
    if (content_)
        content_->setFrame({0, 0, frame_.width, frame_.height});
}

std::unique_ptr<Window> SimWindowServer::makeWindow(const Rect& contentRect, unsigned styleMask,
                                                    BackingStore, bool) {
    return std::make_unique<SimWindow>(*this, clock_, contentRect, styleMask);
}

std::shared_ptr<View> SimWindowServer::makeView(const Rect& frame) {
    return std::make_shared<SimView>(clock_, frame);
}

}  // namespace platform::sim
