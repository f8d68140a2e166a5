#include "platform/sim/SimInterface.h"

#include <algorithm>

#include "platform/Platform.h"

namespace platform::sim {

void SimStatusItem::performClick() {
    ++menuOpenCount;
    // Using the anchor closes the popovers that are not application-defined.
    auto& views = static_cast<SimViews&>(current().views());
    for (SimPopover* popover : views.shownPopovers()) {
        if (popover->behavior() != PopoverBehavior::ApplicationDefined)
            popover->close();
    }
}

std::shared_ptr<StatusItem> SimStatusBar::statusItemWithLength(double length) {
    auto item = std::make_shared<SimStatusItem>();
    item->length = length;
    items.push_back(item);
    return item;
}

SimStatusItem* SimStatusBar::lastItem() const {
    // Newest first; reverse_view does not build with clang 14 on GCC 12's library.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {  // NOLINT(modernize-loop-convert)
        if (auto item = it->lock())
            return item.get();
    }
    return nullptr;
}

RecordingLayoutView::RecordingLayoutView(SimViews& owner, std::string name,
                                         std::optional<LayoutDescription> layout)
    : owner_(owner), name_(std::move(name)), layout_(std::move(layout)) {
    owner_.views_.push_back(this);
    if (!layout_)
        return;
    for (const auto& control : layout_->controls) {
        Values& values = values_[control.name];
        values.text = localized(control.text);
        values.intValue = control.minValue;
    }
}

RecordingLayoutView::~RecordingLayoutView() {
    std::erase(owner_.views_, this);
}

bool RecordingLayoutView::hasControl(const std::string& control) const {
    return layout_ && layout_->control(control) != nullptr;
}

void RecordingLayoutView::touch(const std::string& control) {
    if (!hasControl(control) &&
        std::find(unknownControls.begin(), unknownControls.end(), control) == unknownControls.end())
        unknownControls.push_back(control);
}

void RecordingLayoutView::setText(const std::string& control, const std::string& text) {
    touch(control);
    values_[control].text = text;
}

std::string RecordingLayoutView::text(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() ? std::string() : it->second.text;
}

void RecordingLayoutView::setState(const std::string& control, int state) {
    touch(control);
    values_[control].state = state;
}

int RecordingLayoutView::state(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() ? 0 : it->second.state;
}

void RecordingLayoutView::setIntValue(const std::string& control, int value) {
    touch(control);
    if (const LayoutControl* c = layout_ ? layout_->control(control) : nullptr)
        value = std::clamp(value, c->minValue, c->maxValue);
    values_[control].intValue = value;
}

int RecordingLayoutView::intValue(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() ? 0 : it->second.intValue;
}

void RecordingLayoutView::setAction(const std::string& control, std::function<void()> action) {
    touch(control);
    values_[control].action = std::move(action);
}

void RecordingLayoutView::click(const std::string& control) {
    auto it = values_.find(control);
    if (it == values_.end() || !it->second.action)
        return;
    auto action = it->second.action;
    action();
}

void RecordingLayoutView::userSetState(const std::string& control, int state) {
    values_[control].state = state;
    click(control);
}

void RecordingLayoutView::userSetIntValue(const std::string& control, int value) {
    setIntValue(control, value);
    click(control);
}

void SimPopover::present(LayoutView&, Rect rect, StatusItem* anchor, RectEdge edge) {
    ++presentCount;
    shownRect = rect;
    shownAnchor = anchor;
    shownEdge = edge;
}

void SimPopover::clickOutside() {
    if (isShown() && behavior() == PopoverBehavior::Transient)
        closedByUser();
}

std::shared_ptr<Popover> SimViews::makePopover() {
    auto popover = std::make_shared<SimPopover>();
    popovers.push_back(popover);
    return popover;
}

std::unique_ptr<LayoutView> SimViews::loadLayout(const std::string& name) {
    auto layout = LayoutDescription::load(current().mainBundle().resourcesPath(), name);
    return std::make_unique<RecordingLayoutView>(*this, name, std::move(layout));
}

std::vector<SimPopover*> SimViews::shownPopovers() const {
    std::vector<SimPopover*> shown;
    for (const auto& weak : popovers) {
        if (auto popover = weak.lock(); popover && popover->isShown())
            shown.push_back(popover.get());
    }
    return shown;
}

RecordingLayoutView* SimViews::lastView(const std::string& name) const {
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) {  // NOLINT(modernize-loop-convert)
        if ((*it)->layoutName() == name)
            return *it;
    }
    return nullptr;
}

}  // namespace platform::sim
