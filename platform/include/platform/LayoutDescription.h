#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// One control of a layout file, as the sim and the layout checks see it.
struct LayoutControl {
    enum class Type {
        Label,
        Button,
        CheckBox,
        Slider,
        TextField,
        PopUp,
        Segmented,
        SearchField,
        ColorWell,
        ImageView,
        ProgressIndicator,
        Grid,
        Panel,  // a frame of controls that is shown or hidden as one
    };
    std::string name;         // the outlet name the controller uses
    std::string widgetClass;  // the class the file names (QCheckBox, ColorWell...)
    Type type = Type::Label;
    std::string text;  // a localisation key (title, label text, placeholder)
    std::string accessibleName;
    bool checked = false;
    bool enabled = true;
    bool wraps = false;
    bool isDefault = false;  // the button that Return presses
    int minValue = 0;
    int maxValue = 100;
    int value = 0;
    std::vector<std::string> items;  // pop-up items or segments, as keys
    std::string cellLayout;          // a grid's cells: the layout each one is built from
};

// A layout file of resources/layouts/: a Qt Designer file <name>.ui. Its top
// widget is the window or view; nested widgets whose class is one of the
// controls above are listed with their object names (other widgets only
// arrange them). Positions and sizes belong to Qt's layouts and are not read.
struct LayoutDescription {
    std::string name;
    std::string title;  // the top widget's windowTitle, a localisation key
    std::vector<LayoutControl> controls;

    const LayoutControl* control(const std::string& name) const;

    // Reads the text of a layout file; nothing when it is not one.
    static std::optional<LayoutDescription> parse(const std::string& name, const std::string& xml);
    // The layout <name>.ui among the resources' layouts.
    static std::optional<LayoutDescription> load(const std::filesystem::path& resources,
                                                 const std::string& name);
    static std::filesystem::path path(const std::filesystem::path& resources,
                                      const std::string& name);
    // The control type a widget class stands for, nothing for containers.
    static std::optional<LayoutControl::Type> typeOfClass(const std::string& widgetClass);
};

}  // namespace platform
