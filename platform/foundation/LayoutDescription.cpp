/*
 * Turns an XML layout file into a flat list of controls. load() builds the path, reads the file
 * and hands its text to parse(), which takes the title from the top widget and lets collect() walk
 * what lies below it. A widget whose class is listed in kClasses becomes a LayoutControl through
 * controlOf(); one of another class is left out, but its children are still visited. An unreadable
 * file, XML that does not parse or a missing top widget gives nullopt rather than an empty layout.
 */
#include "platform/LayoutDescription.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include <pugixml.hpp>
#include <utility>

#include "platform/Files.h"

namespace platform {

namespace {
using Type = LayoutControl::Type;

// typeOfClass() compares whole class names against this table. Several classes may share a type,
// as QPushButton and QToolButton do, so a type does not lead back to one class; widgetClass in the
// control keeps the original name.
const std::pair<const char*, Type> kClasses[] = {
    {"QLabel", Type::Label},
    {"QPushButton", Type::Button},
    {"QToolButton", Type::Button},
    {"QCheckBox", Type::CheckBox},
    {"QSlider", Type::Slider},
    {"QLineEdit", Type::TextField},
    {"QComboBox", Type::PopUp},
    {"SegmentedControl", Type::Segmented},
    {"SearchField", Type::SearchField},
    {"ColorWell", Type::ColorWell},
    {"ImageView", Type::ImageView},
    {"MouseMoveImageView", Type::ImageView},
    {"QProgressBar", Type::ProgressIndicator},
    {"CellGrid", Type::Grid},
    {"Panel", Type::Panel},
};

// The value of <property name="..."> directly under a widget or item.
pugi::xml_node property(const pugi::xml_node& node, const char* name) {
    // Looks at direct children only, so a nested widget's property of the same name is not picked
    // up. Without a match the node is null, and pugixml allows child() and text() on a null node,
    // so callers chain them unchecked.
    return node.find_child_by_attribute("property", "name", name);
}

std::string stringProperty(const pugi::xml_node& node, const char* name) {
    return property(node, name).child("string").text().as_string();
}

// Missing and false are kept apart so that controlOf() can choose a default for each property:
// enabled falls back to true, checked to false. Just the exact text "true" counts as true.
std::optional<bool> boolProperty(const pugi::xml_node& node, const char* name) {
    auto value = property(node, name).child("bool");
    if (!value)
        return std::nullopt;
    return std::string(value.text().as_string()) == "true";
}

std::optional<int> numberProperty(const pugi::xml_node& node, const char* name) {
    auto value = property(node, name).child("number");
    if (!value)
        return std::nullopt;
    return value.text().as_int();
}

LayoutControl controlOf(const pugi::xml_node& widget, Type type) {
    LayoutControl c;
    c.name = widget.attribute("name").as_string();
    c.widgetClass = widget.attribute("class").as_string();
    c.type = type;
    c.text = stringProperty(widget, "text");
    // The placeholder stands in only when the widget has no text of its own; afterwards the two
    // cannot be told apart.
    if (c.text.empty())
        c.text = stringProperty(widget, "placeholderText");
    c.accessibleName = stringProperty(widget, "accessibleName");
    c.checked = boolProperty(widget, "checked").value_or(false);
    c.enabled = boolProperty(widget, "enabled").value_or(true);
    c.wraps = boolProperty(widget, "wordWrap").value_or(false);
    c.isDefault = boolProperty(widget, "default").value_or(false);
    c.minValue = numberProperty(widget, "minimum").value_or(0);
    // A pop-up starts from 0 so that its item count can raise the maximum below: three items and
    // no stated maximum give max(0, 2) = 2. Starting from 100 would hide the count.
    c.maxValue = numberProperty(widget, "maximum").value_or(type == Type::PopUp ? 0 : 100);
    c.value = numberProperty(widget, "value")
                  .value_or(numberProperty(widget, "currentIndex").value_or(0));
    for (auto item : widget.children("item"))
        c.items.emplace_back(stringProperty(item, "text"));
    // A list's current index may name any of its items.
    if (type == Type::PopUp && !c.items.empty())
        c.maxValue = std::max<int>(c.maxValue, static_cast<int>(c.items.size()) - 1);
    // Segment titles come from a string list property instead of item children, but land in the
    // same items list.
    for (auto segment : property(widget, "segments").child("stringlist").children("string"))
        c.items.emplace_back(segment.text().as_string());
    c.cellLayout = stringProperty(widget, "cellLayout");
    return c;
}

// In document order, without recursion: a file nested thousands deep must not
// exhaust the stack.
void collect(const pugi::xml_node& top, LayoutDescription& layout) {
    std::vector<pugi::xml_node> pending;
    auto pushChildren = [&pending](const pugi::xml_node& parent) {
        const std::size_t first = pending.size();
        for (auto node : parent.children())
            pending.push_back(node);
        // Nodes are popped from the back, so children a, b, c must be stored as c, b, a for a to
        // come out first. Only the part this call added is turned round; the waiting siblings
        // beneath it keep their order.
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    };
    // The top widget itself is not pushed, so it never appears among its own controls.
    pushChildren(top);
    while (!pending.empty()) {
        // Copied, not referenced: pushing the children below may move the vector's storage.
        const pugi::xml_node node = pending.back();
        pending.pop_back();
        if (std::string(node.name()) == "widget") {
            if (auto type = LayoutDescription::typeOfClass(node.attribute("class").as_string()))
                layout.controls.push_back(controlOf(node, *type));
        }
        // Widgets sit in layouts' items and in other widgets alike.
        pushChildren(node);
    }
}
}  // namespace

// With duplicate names the first in the list wins. The pointer leads into controls, so it must not
// be used after that list changes or the layout is gone.
const LayoutControl* LayoutDescription::control(const std::string& controlName) const {
    for (const auto& c : controls) {
        if (c.name == controlName)
            return &c;
    }
    return nullptr;
}

std::optional<LayoutControl::Type> LayoutDescription::typeOfClass(const std::string& widgetClass) {
    for (const auto& [name, type] : kClasses) {
        if (widgetClass == name)
            return type;
    }
    return std::nullopt;
}

std::optional<LayoutDescription> LayoutDescription::parse(const std::string& name,
                                                          const std::string& xml) {
    // Nodes are handles into this document, so it has to live until collect() has returned.
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size()))
        return std::nullopt;
    auto top = document.child("ui").child("widget");
    if (!top)
        return std::nullopt;
    LayoutDescription layout;
    layout.name = name;
    layout.title = stringProperty(top, "windowTitle");
    collect(top, layout);
    return layout;
}

std::filesystem::path LayoutDescription::path(const std::filesystem::path& resources,
                                              const std::string& name) {
    return resources / "layouts" / (name + ".ui");
}

std::optional<LayoutDescription> LayoutDescription::load(const std::filesystem::path& resources,
                                                         const std::string& name) {
    auto text = readFile(path(resources, name));
    if (!text)
        return std::nullopt;
    return parse(name, *text);
}

}  // namespace platform
