#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

// One control of a layout file.
struct LayoutControl {
    enum class Type { Label, Button, CheckBox, Slider };
    std::string name;  // the outlet name the controller uses
    Type type = Type::Label;
    Rect frame;
    std::string text;  // a localisation key
    bool wraps = false;
    bool isDefault = false;  // the button that Return presses
    int minValue = 0;
    int maxValue = 100;
};

// A layout file of resources/layouts/: a JSON object
//   {"size": [w, h], "controls": [{"name", "type", "frame": [x, y, w, h], ...}]}
// with types "label", "button", "checkbox" and "slider".
struct LayoutDescription {
    std::string name;
    Size size;
    std::vector<LayoutControl> controls;

    const LayoutControl* control(const std::string& name) const;

    // Parses the text of a layout file; nothing when it is not one.
    static std::optional<LayoutDescription> parse(const std::string& name, const std::string& json);
    // The layout <name>.json among the resources' layouts.
    static std::optional<LayoutDescription> load(const std::filesystem::path& resources,
                                                 const std::string& name);

  private:
    static std::optional<LayoutDescription> parseOrThrow(const std::string& name,
                                                         const std::string& json);
};

}  // namespace platform
