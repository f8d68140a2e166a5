#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/LayoutDescription.h"
#include "platform/LayoutWindow.h"
#include "platform/Popover.h"
#include "platform/SavePanel.h"
#include "platform/ViewFactory.h"

namespace platform::sim {

class SimViews;

// A layout view that keeps every value in memory and lets the test work the
// controls as a user would. It knows its layout file: touching a control that
// the layout does not have is recorded in unknownControls.
class RecordingLayoutView : public LayoutView {
  public:
    RecordingLayoutView(SimViews& owner, std::string name, std::optional<LayoutDescription> layout);
    ~RecordingLayoutView() override;

    const std::string& layoutName() const override { return name_; }
    bool hasControl(const std::string& control) const override;
    void setText(const std::string& control, const std::string& text) override;
    std::string text(const std::string& control) const override;
    void setState(const std::string& control, int state) override;
    int state(const std::string& control) const override;
    void setIntValue(const std::string& control, int value) override;
    int intValue(const std::string& control) const override;
    void setEnabled(const std::string& control, bool enabled) override;
    bool isEnabled(const std::string& control) const override;
    void setHidden(const std::string& control, bool hidden) override;
    bool isHidden(const std::string& control) const override;
    void setItems(const std::string& control, const std::vector<std::string>& items) override;
    std::vector<std::string> items(const std::string& control) const override;
    void setColor(const std::string& control, Color color) override;
    Color color(const std::string& control) const override;
    void setImage(const std::string& control, const std::string& path) override;
    void setImageFrame(const std::string& control, double cornerRadius, double borderWidth,
                       Color borderColor) override;
    void setFont(const std::string& control, double pointSize, bool bold) override;
    void setAction(const std::string& control, std::function<void()> action) override;
    void setEditAction(const std::string& control, std::function<void()> action) override;
    void setRomanInputOnly(const std::string& control) override;
    void setPreferredWidth(const std::string& control, double width) override;
    void setSpacingAfter(const std::string& anchor, const std::string& control,
                         double spacing) override;
    void setCellCount(const std::string& grid, int count) override;
    LayoutView* cell(const std::string& grid, int index) override;

    // The user's side: a click, a toggle of a check box, a slider moved, a
    // list item or colour chosen, text typed or pasted.
    void click(const std::string& control);
    void userSetState(const std::string& control, int state);
    void userSetIntValue(const std::string& control, int value);
    void userSetColor(const std::string& control, Color color);
    // Replaces the field's text as one edit (typing the last character of it,
    // a paste, a deletion), then runs its edit action.
    void userEditText(const std::string& control, const std::string& text);

    bool layoutFound() const { return layout_.has_value(); }
    const std::optional<LayoutDescription>& layout() const { return layout_; }
    std::vector<std::string> unknownControls;

    // What code asked for, for the tests.
    struct ImageFrame {
        double cornerRadius = 0;
        double borderWidth = 0;
        Color borderColor;
    };
    std::map<std::string, std::string> images;
    std::map<std::string, ImageFrame> imageFrames;
    struct Font {
        double pointSize = 0;
        bool bold = false;
        bool operator==(const Font&) const = default;
    };
    std::map<std::string, Font> fonts;
    std::map<std::string, double> preferredWidths;
    // (anchor, control) → spacing
    std::map<std::pair<std::string, std::string>, double> spacings;
    std::vector<std::string> romanInputOnly;

  private:
    void touch(const std::string& control);
    struct Values {
        std::string text;
        int state = 0;
        int intValue = 0;
        bool enabled = true;
        bool hidden = false;
        std::optional<std::vector<std::string>> items;
        Color color;
        std::function<void()> action;
        std::function<void()> editAction;
        std::vector<std::unique_ptr<RecordingLayoutView>> cells;
    };
    SimViews& owner_;
    std::string name_;
    std::optional<LayoutDescription> layout_;
    std::map<std::string, Values> values_;
};

// A titled window on the sim: what it is asked is recorded; the test closes
// it as the window manager would with userClose().
class SimLayoutWindow : public LayoutWindow {
  public:
    SimLayoutWindow(SimViews& owner, std::unique_ptr<RecordingLayoutView> view);
    ~SimLayoutWindow() override;

    RecordingLayoutView& contentView() override { return *view_; }
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override { title_ = title; }
    unsigned styleMask() const override { return kStyleMaskTitled | kStyleMaskClosable; }
    WindowLevel level() const override { return level_; }
    void setLevel(WindowLevel level) override { level_ = level; }
    void center() override { ++centerCount; }
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame, bool display) override;
    void setStandardButtonHidden(WindowButton button, bool hidden) override;
    bool isStandardButtonHidden(WindowButton button) const override;
    void setBackgroundView(std::shared_ptr<View> view) override;
    std::shared_ptr<View> backgroundView() const override { return background_; }
    void makeKeyAndOrderFront() override;
    bool isVisible() const override { return visible_; }
    bool isKeyWindow() const override;
    void makeFirstResponderTheWindow() override { firstResponderIsWindow_ = true; }
    bool windowIsFirstResponder() const override { return firstResponderIsWindow_; }

    // The user's side: the close button; a control takes the focus.
    void userClose() { closedByUser(); }
    void focusControl() { firstResponderIsWindow_ = false; }

    int centerCount = 0;
    int orderFrontCount = 0;
    int setFrameCount = 0;
    // The sim has no title bar: the content area is the whole frame.
    static constexpr Rect kDefaultFrame{0, 0, 640, 400};

  protected:
    void orderOut() override;
    void presentSheet(LayoutWindow& sheet) override;
    void dismissSheet(LayoutWindow& sheet) override;

  private:
    void fitBackground();

    SimViews& owner_;
    std::unique_ptr<RecordingLayoutView> view_;
    std::string title_;
    WindowLevel level_ = windowLevelForKey(WindowLevelKey::Normal);
    bool visible_ = false;
    bool firstResponderIsWindow_ = false;
    Rect frame_ = kDefaultFrame;
    std::vector<WindowButton> hiddenButtons_;
    std::shared_ptr<View> background_;
};

// Alerts the test answers: each request waits until answer().
class ScriptedAlerts : public Alerts {
  public:
    void beginSheet(const AlertRequest& alert, LayoutWindow* window,
                    std::function<void(int)> completion) override;
    struct Shown {
        AlertRequest alert;
        LayoutWindow* window = nullptr;  // null: on its own
    };
    std::vector<Shown> shown;
    bool pending() const { return static_cast<bool>(completion_); }
    // Answers the waiting alert with a response code.
    void answer(int response);

  private:
    std::function<void(int)> completion_;
};

// The save panel the test answers.
class ScriptedSavePanel : public SavePanel {
  public:
    void begin(const SavePanelOptions& options,
               std::function<void(std::optional<std::string>)> completion) override;
    void answer(std::optional<std::string> path);
    SavePanelOptions lastOptions;
    int opened = 0;
    bool pending() const { return static_cast<bool>(completion_); }

  private:
    std::function<void(std::optional<std::string>)> completion_;
};

class SimPasteboard : public Pasteboard {
  public:
    void clearContents() override {
        contents.reset();
        ++clearCount;
    }
    void setString(const std::string& text) override { contents = text; }
    std::optional<std::string> string() const override { return contents; }
    std::optional<std::string> contents;
    int clearCount = 0;
};

class SimPopover : public Popover {
  public:
    SimPopover() = default;
    // A click somewhere else: a transient popover closes.
    void clickOutside();

    int presentCount = 0;
    Rect shownRect;
    StatusItem* shownAnchor = nullptr;
    RectEdge shownEdge = RectEdge::MinX;

  protected:
    void present(LayoutView& view, Rect rect, StatusItem* anchor, RectEdge edge) override;
    void dismiss() override {}
};

class SimViews : public ViewFactory {
  public:
    std::shared_ptr<Popover> makePopover() override;
    std::unique_ptr<LayoutView> loadLayout(const std::string& name) override;
    std::unique_ptr<LayoutWindow> loadWindow(const std::string& name) override;
    ScriptedAlerts& alerts() override { return alerts_; }
    ScriptedSavePanel& savePanel() override { return savePanel_; }
    SimPasteboard& pasteboard() override { return pasteboard_; }

    // Popovers made so far (they may be gone).
    std::vector<std::weak_ptr<SimPopover>> popovers;
    // The popovers that are shown now, oldest first.
    std::vector<SimPopover*> shownPopovers() const;
    // The living view of that layout made last, or null.
    RecordingLayoutView* lastView(const std::string& name) const;
    // The living window of that layout made last, or null.
    SimLayoutWindow* lastWindow(const std::string& name) const;
    // The key window, or null.
    SimLayoutWindow* keyWindow() const { return key_; }

  private:
    friend class RecordingLayoutView;
    friend class SimLayoutWindow;
    std::unique_ptr<RecordingLayoutView> makeView(const std::string& name);
    std::vector<RecordingLayoutView*> views_;
    std::vector<SimLayoutWindow*> windows_;
    SimLayoutWindow* key_ = nullptr;
    ScriptedAlerts alerts_;
    ScriptedSavePanel savePanel_;
    SimPasteboard pasteboard_;
};

}  // namespace platform::sim
