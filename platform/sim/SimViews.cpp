/*
 * Replaces windows, views, popovers and panels with objects that record what the program sets and
 * let a script act as the user. SimViews builds views from layout files; views and windows enter
 * themselves in its lists as raw pointers and leave in their destructors, so it must outlive them.
 * Setters only store values, while the user methods and click also run the program's actions.
 * Alerts and the save panel keep their completion until answer is called. Windows share one key
 * window pointer in SimViews.
 */
#include "platform/sim/SimViews.h"

#include <algorithm>

#include "platform/Platform.h"

namespace platform::sim {

RecordingLayoutView::RecordingLayoutView(SimViews& owner, std::string name,
                                         std::optional<LayoutDescription> layout)
    : owner_(owner), name_(std::move(name)), layout_(std::move(layout)) {
    owner_.views_.push_back(this);
    // Without a layout the view still works, but no name is a known control, so names passed to
    // touch end up in unknownControls.
    if (!layout_)
        return;
    for (const auto& control : layout_->controls) {
        Values& values = values_[control.name];
        values.text = localized(control.text);
        values.state = control.checked ? 1 : 0;
        // A layout value outside its own range is pulled in: 15 in a range of 0 to 10 starts as
        // 10.
        values.intValue = std::clamp(control.value, control.minValue, control.maxValue);
        values.enabled = control.enabled;
    }
}

RecordingLayoutView::~RecordingLayoutView() {
    std::erase(owner_.views_, this);
}

bool RecordingLayoutView::hasControl(const std::string& control) const {
    return layout_ && layout_->control(control) != nullptr;
}

// Notes a name the layout lacks, once each. It does not stop the setter, which stores the value
// all the same.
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

// With items the value is an index and -1 means no selection: among three items 7 becomes 2 and -4
// becomes -1. Items set at run time count before those of the layout. Without items the layout's
// range applies, and a control unknown to the layout takes the value as it is.
void RecordingLayoutView::setIntValue(const std::string& control, int value) {
    touch(control);
    if (auto it = values_.find(control); it != values_.end() && it->second.items) {
        value = std::clamp(value, -1, static_cast<int>(it->second.items->size()) - 1);
    } else if (const LayoutControl* c = layout_ ? layout_->control(control) : nullptr) {
        if (!c->items.empty())
            value = std::clamp(value, -1, static_cast<int>(c->items.size()) - 1);
        else
            value = std::clamp(value, c->minValue, c->maxValue);
    }
    values_[control].intValue = value;
}

int RecordingLayoutView::intValue(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() ? 0 : it->second.intValue;
}

void RecordingLayoutView::setEnabled(const std::string& control, bool enabled) {
    touch(control);
    values_[control].enabled = enabled;
}

// A control without a record counts as enabled, and in isHidden as visible.
bool RecordingLayoutView::isEnabled(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() || it->second.enabled;
}

void RecordingLayoutView::setHidden(const std::string& control, bool hidden) {
    touch(control);
    values_[control].hidden = hidden;
}

bool RecordingLayoutView::isHidden(const std::string& control) const {
    auto it = values_.find(control);
    return it != values_.end() && it->second.hidden;
}

void RecordingLayoutView::setItems(const std::string& control,
                                   const std::vector<std::string>& items) {
    touch(control);
    auto& values = values_[control];
    values.items = items;
    // The selection is kept when it still fits: index 4 with three new items becomes 2. No
    // selection, -1, becomes the first item, and an empty list gives -1.
    values.intValue =
        items.empty() ? -1 : std::clamp(values.intValue, 0, static_cast<int>(items.size()) - 1);
}

std::vector<std::string> RecordingLayoutView::items(const std::string& control) const {
    // A list set at run time wins even when it is empty; the layout's items show only until
    // setItems is called.
    if (auto it = values_.find(control); it != values_.end() && it->second.items)
        return *it->second.items;
    if (const LayoutControl* c = layout_ ? layout_->control(control) : nullptr)
        return c->items;
    return {};
}

void RecordingLayoutView::setColor(const std::string& control, Color color) {
    touch(control);
    values_[control].color = color;
}

Color RecordingLayoutView::color(const std::string& control) const {
    auto it = values_.find(control);
    return it == values_.end() ? Color{} : it->second.color;
}

void RecordingLayoutView::setImage(const std::string& control, const std::string& path) {
    touch(control);
    images[control] = path;
}

void RecordingLayoutView::setImageFrame(const std::string& control, double cornerRadius,
                                        double borderWidth, Color borderColor) {
    touch(control);
    imageFrames[control] = {cornerRadius, borderWidth, borderColor};
}

void RecordingLayoutView::setFont(const std::string& control, double pointSize, bool bold) {
    touch(control);
    fonts[control] = {pointSize, bold};
}

void RecordingLayoutView::setAction(const std::string& control, std::function<void()> action) {
    touch(control);
    values_[control].action = std::move(action);
}

void RecordingLayoutView::setEditAction(const std::string& control, std::function<void()> action) {
    touch(control);
    values_[control].editAction = std::move(action);
}

void RecordingLayoutView::setRomanInputOnly(const std::string& control) {
    touch(control);
    romanInputOnly.push_back(control);
}

void RecordingLayoutView::setPreferredWidth(const std::string& control, double width) {
    touch(control);
    preferredWidths[control] = width;
}

void RecordingLayoutView::setSpacingAfter(const std::string& anchor, const std::string& control,
                                          double spacing) {
    touch(anchor);
    touch(control);
    spacings[{anchor, control}] = spacing;
}

// Cells are added and removed at the end, so those that stay keep their contents. A negative count
// empties the grid, and the second loop then adds nothing.
void RecordingLayoutView::setCellCount(const std::string& grid, int count) {
    touch(grid);
    auto& cells = values_[grid].cells;
    const LayoutControl* c = layout_ ? layout_->control(grid) : nullptr;
    std::string cellLayout = c ? c->cellLayout : std::string();
    while (static_cast<int>(cells.size()) > std::max(count, 0))
        cells.pop_back();
    while (static_cast<int>(cells.size()) < count)
        cells.push_back(owner_.makeView(cellLayout));
}

// The grid keeps ownership; the pointer is good until setCellCount drops that cell or this view is
// destroyed.
LayoutView* RecordingLayoutView::cell(const std::string& grid, int index) {
    auto it = values_.find(grid);
    if (it == values_.end() || index < 0 || index >= static_cast<int>(it->second.cells.size()))
        return nullptr;
    return it->second.cells[static_cast<std::size_t>(index)].get();
}

// Does nothing for a control that is disabled, hidden or without an action, as a user could not
// click it.
void RecordingLayoutView::click(const std::string& control) {
    auto it = values_.find(control);
    if (it == values_.end() || !it->second.action || !it->second.enabled || it->second.hidden)
        return;
    // Called through a copy, because the action may set a new action on this control or destroy
    // the view.
    auto action = it->second.action;
    action();
}

void RecordingLayoutView::userSetState(const std::string& control, int state) {
    // Stored before the click, so the action reads the new state.
    values_[control].state = state;
    click(control);
}

void RecordingLayoutView::userSetIntValue(const std::string& control, int value) {
    // Goes through the setter, so the user's value is held to the same limits as the program's.
    setIntValue(control, value);
    click(control);
}

void RecordingLayoutView::userSetColor(const std::string& control, Color color) {
    values_[control].color = color;
    click(control);
}

void RecordingLayoutView::userEditText(const std::string& control, const std::string& text) {
    auto it = values_.find(control);
    if (it == values_.end() || !it->second.enabled)
        return;
    it->second.text = text;
    // Runs only the edit action, not the click action, and from a copy, since it may replace
    // itself.
    if (auto edit = it->second.editAction)
        edit();
}

SimLayoutWindow::SimLayoutWindow(SimViews& owner, std::unique_ptr<RecordingLayoutView> view)
    : owner_(owner), view_(std::move(view)) {
    if (view_->layout())
        title_ = localized(view_->layout()->title);
    owner_.windows_.push_back(this);
}

SimLayoutWindow::~SimLayoutWindow() {
    std::erase(owner_.windows_, this);
    // Otherwise the shared key window pointer would be left pointing at a destroyed window.
    if (owner_.key_ == this)
        owner_.key_ = nullptr;
}

void SimLayoutWindow::setFrame(const Rect& frame, bool) {
    ++setFrameCount;
    frame_ = frame;
    fitBackground();
}

// The background is placed in the window's own coordinates: a window at 100, 50 of 800 by 600
// gives 0, 0, 800, 600. Both setFrame and setBackgroundView call this, so either may come first.
void SimLayoutWindow::fitBackground() {
    if (!background_)
        return;
    const Rect bounds{0, 0, frame_.width, frame_.height};
    background_->setFrame(bounds);
    if (auto layer = background_->playerLayer())
        layer->setFrame(bounds);
}

void SimLayoutWindow::setStandardButtonHidden(WindowButton button, bool hidden) {
    // Removed first, so a button hidden twice is listed once and showing it takes a single call.
    std::erase(hiddenButtons_, button);
    if (hidden)
        hiddenButtons_.push_back(button);
}

bool SimLayoutWindow::isStandardButtonHidden(WindowButton button) const {
    return std::find(hiddenButtons_.begin(), hiddenButtons_.end(), button) != hiddenButtons_.end();
}

void SimLayoutWindow::setBackgroundView(std::shared_ptr<View> view) {
    background_ = std::move(view);
    fitBackground();
}

void SimLayoutWindow::makeKeyAndOrderFront() {
    visible_ = true;
    ++orderFrontCount;
    // becameKey runs only when the key window changes, and after key_ is set, so isKeyWindow is
    // already true inside it.
    bool wasKey = owner_.key_ == this;
    owner_.key_ = this;
    if (!wasKey)
        becameKey();
}

bool SimLayoutWindow::isKeyWindow() const {
    return owner_.key_ == this;
}

void SimLayoutWindow::orderOut() {
    visible_ = false;
    if (owner_.key_ == this)
        owner_.key_ = nullptr;
}

// A sheet is shown like a window of its own and takes over the key state. The cast requires that
// it was made by SimViews.
void SimLayoutWindow::presentSheet(LayoutWindow& sheet) {
    static_cast<SimLayoutWindow&>(sheet).makeKeyAndOrderFront();
}

void SimLayoutWindow::dismissSheet(LayoutWindow& sheet) {
    static_cast<SimLayoutWindow&>(sheet).orderOut();
}

void ScriptedAlerts::beginSheet(const AlertRequest& alert, LayoutWindow* window,
                                std::function<void(int)> completion) {
    shown.push_back({alert, window});
    // Only one completion is held; a second sheet before an answer replaces the first one's.
    completion_ = std::move(completion);
}

void ScriptedAlerts::answer(int response) {
    // Taken out and cleared before the call, since the completion may begin another sheet, whose
    // own completion must not be wiped. Answering twice does nothing the second time.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion)
        completion(response);
}

void ScriptedSavePanel::begin(const SavePanelOptions& options,
                              std::function<void(std::optional<std::string>)> completion) {
    lastOptions = options;
    ++opened;
    completion_ = std::move(completion);
}

void ScriptedSavePanel::answer(std::optional<std::string> path) {
    // Cleared first here too, so the completion may open the panel again.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion)
        completion(std::move(path));
}

void SimPopover::present(LayoutView&, Rect rect, StatusItem* anchor, RectEdge edge) {
    ++presentCount;
    shownRect = rect;
    shownAnchor = anchor;
    shownEdge = edge;
}

// Only a shown Transient popover closes; the other behaviors ignore a click outside.
void SimPopover::clickOutside() {
    if (isShown() && behavior() == PopoverBehavior::Transient)
        closedByUser();
}

std::shared_ptr<Popover> SimViews::makePopover() {
    auto popover = std::make_shared<SimPopover>();
    // Kept weakly: the caller owns the popover, and shownPopovers skips those that are gone.
    popovers.push_back(popover);
    return popover;
}

std::unique_ptr<RecordingLayoutView> SimViews::makeView(const std::string& name) {
    // Needs a current platform, whose bundle holds the layouts. A layout that gives no description
    // still yields a view.
    auto layout = LayoutDescription::load(current().mainBundle().resourcesPath(), name);
    return std::make_unique<RecordingLayoutView>(*this, name, std::move(layout));
}

std::unique_ptr<LayoutView> SimViews::loadLayout(const std::string& name) {
    return makeView(name);
}

std::unique_ptr<LayoutWindow> SimViews::loadWindow(const std::string& name) {
    return std::make_unique<SimLayoutWindow>(*this, makeView(name));
}

// The pointers do not own their popovers, so use them at once and do not store them.
std::vector<SimPopover*> SimViews::shownPopovers() const {
    std::vector<SimPopover*> shown;
    for (const auto& weak : popovers) {
        if (auto popover = weak.lock(); popover && popover->isShown())
            shown.push_back(popover.get());
    }
    return shown;
}

// Searches from the newest, so of several views with one name the last made is found. Grid cells
// are in the list as well.
RecordingLayoutView* SimViews::lastView(const std::string& name) const {
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
        if ((*it)->layoutName() == name)
            return *it;
    }
    return nullptr;
}

SimLayoutWindow* SimViews::lastWindow(const std::string& name) const {
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        if ((*it)->contentView().layoutName() == name)
            return *it;
    }
    return nullptr;
}

}  // namespace platform::sim
