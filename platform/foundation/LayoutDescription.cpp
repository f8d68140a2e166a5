#include "platform/LayoutDescription.h"

#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace platform {

namespace {
std::optional<LayoutControl::Type> typeNamed(const std::string& type) {
    if (type == "label")
        return LayoutControl::Type::Label;
    if (type == "button")
        return LayoutControl::Type::Button;
    if (type == "checkbox")
        return LayoutControl::Type::CheckBox;
    if (type == "slider")
        return LayoutControl::Type::Slider;
    return std::nullopt;
}

bool numbers(const nlohmann::json& value, std::size_t count, double* out) {
    if (!value.is_array() || value.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!value[i].is_number())
            return false;
        out[i] = value[i].get<double>();
    }
    return true;
}
}  // namespace

const LayoutControl* LayoutDescription::control(const std::string& controlName) const {
    for (const auto& c : controls) {
        if (c.name == controlName)
            return &c;
    }
    return nullptr;
}

std::optional<LayoutDescription> LayoutDescription::parse(const std::string& name,
                                                          const std::string& json) {
    try {
        return parseOrThrow(name, json);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<LayoutDescription> LayoutDescription::parseOrThrow(const std::string& name,
                                                                 const std::string& json) {
    auto root = nlohmann::json::parse(json, nullptr, false);
    if (!root.is_object() || !root.contains("controls") || !root["controls"].is_array())
        return std::nullopt;
    LayoutDescription layout;
    layout.name = name;
    double size[2];
    if (!numbers(root.value("size", nlohmann::json()), 2, size))
        return std::nullopt;
    layout.size = {size[0], size[1]};
    for (const auto& item : root["controls"]) {
        if (!item.is_object())
            return std::nullopt;
        LayoutControl control;
        control.name = item.value("name", "");
        auto type = typeNamed(item.value("type", ""));
        double frame[4];
        if (control.name.empty() || !type ||
            !numbers(item.value("frame", nlohmann::json()), 4, frame))
            return std::nullopt;
        control.type = *type;
        control.frame = {frame[0], frame[1], frame[2], frame[3]};
        control.text = item.value("text", "");
        control.wraps = item.value("wraps", false);
        control.isDefault = item.value("default", false);
        control.minValue = item.value("min", 0);
        control.maxValue = item.value("max", 100);
        layout.controls.push_back(std::move(control));
    }
    return layout;
}

std::optional<LayoutDescription> LayoutDescription::load(const std::filesystem::path& resources,
                                                         const std::string& name) {
    auto text = readFile(resources / "layouts" / (name + ".json"));
    if (!text)
        return std::nullopt;
    return parse(name, *text);
}

}  // namespace platform
