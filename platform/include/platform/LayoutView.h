#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Color.h"

namespace platform {

// A view built from a layout file of resources/layouts/, whose controls are
// reached by their outlet names. Controllers stay plain logic: they set and
// read values by name and receive each control's action. Values set from code
// never run an action; the user's changes do, however they are made (pointer,
// keyboard or the accessibility tree).
class LayoutView {
  public:
    virtual ~LayoutView() = default;

    virtual const std::string& layoutName() const = 0;
    virtual bool hasControl(const std::string& name) const = 0;

    // The text of a label, text field or search field, or the title of a button.
    virtual void setText(const std::string& control, const std::string& text) = 0;
    virtual std::string text(const std::string& control) const = 0;
    // The state of a check box or switch button (kControlStateOn / Off).
    virtual void setState(const std::string& control, int state) = 0;
    virtual int state(const std::string& control) const = 0;
    // The integer value of a slider or progress indicator, the selected index
    // of a pop-up list or segmented control.
    virtual void setIntValue(const std::string& control, int value) = 0;
    virtual int intValue(const std::string& control) const = 0;
    virtual void setEnabled(const std::string& control, bool enabled) = 0;
    virtual bool isEnabled(const std::string& control) const = 0;
    // Hidden controls are not drawn and take no input.
    virtual void setHidden(const std::string& control, bool hidden) = 0;
    virtual bool isHidden(const std::string& control) const = 0;
    // The items of a pop-up list, replacing those of the layout.
    virtual void setItems(const std::string& control, const std::vector<std::string>& items) = 0;
    virtual std::vector<std::string> items(const std::string& control) const = 0;
    // The colour of a colour well.
    virtual void setColor(const std::string& control, Color color) = 0;
    virtual Color color(const std::string& control) const = 0;
    // The picture of an image view: a file path, empty for none; with a
    // rounded, bordered frame when radius or border are above 0.
    virtual void setImage(const std::string& control, const std::string& path) = 0;
    virtual void setImageFrame(const std::string& control, double cornerRadius, double borderWidth,
                               Color borderColor) = 0;
    // The system font at a size in points, bold or regular, for a control's text.
    virtual void setFont(const std::string& control, double pointSize, bool bold) = 0;

    // Run when the user works the control (a click, a toggle, a slider move,
    // a choice in a list, Return in a text field, a colour picked).
    virtual void setAction(const std::string& control, std::function<void()> action) = 0;
    // Run on every edit of a text field's text by the user.
    virtual void setEditAction(const std::string& control, std::function<void()> action) = 0;
    // A text field that takes Latin (Roman) input only.
    virtual void setRomanInputOnly(const std::string& control) = 0;

    // Layout changes made in code: a fixed width, never narrower than the
    // control's text needs (fonts and languages vary), and the gap between the
    // right edge of `anchor` and the left edge of `control` in their row
    // (below 0 the control overlaps its anchor where the layout allows).
    virtual void setPreferredWidth(const std::string& control, double width) = 0;
    virtual void setSpacingAfter(const std::string& anchor, const std::string& control,
                                 double spacing) = 0;

    // A grid of cells: the number of cells, each built from the grid's cell
    // layout, and the view of one of them (null beyond the count).
    virtual void setCellCount(const std::string& grid, int count) = 0;
    virtual LayoutView* cell(const std::string& grid, int index) = 0;
};

}  // namespace platform
