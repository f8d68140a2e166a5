#pragma once

#include <cstdint>

#include "core/settings/QorinBaseModel.h"
#include "platform/Color.h"

namespace parvonel {

// The view colour: components from 0 to 1.
using RgbaColor = platform::Color;

// The background colour behind the video: r, g, b from 0 to 255 and the
// opacity a in percent.
class PreferencesColor : public QorinBaseModel<PreferencesColor> {
  public:
    PreferencesColor() = default;  // r 0, g 0, b 0, a 100
    // Sets the values through the setters, so the opacity rule applies.
    static PreferencesColor initWithR(std::int64_t r, std::int64_t g, std::int64_t b,
                                      std::int64_t a);

    std::int64_t r() const { return r_; }
    std::int64_t g() const { return g_; }
    std::int64_t b() const { return b_; }
    std::int64_t a() const { return a_; }
    void setR(std::int64_t value) { r_ = value; }
    void setG(std::int64_t value) { g_ = value; }
    void setB(std::int64_t value) { b_ = value; }
    // Keeps 1 to 99; every other value means fully opaque (100).
    void setA(std::int64_t value) { a_ = (value >= 1 && value <= 99) ? value : 100; }

    bool isEqualToPreferencesColor(const PreferencesColor& other) const {
        return r_ == other.r_ && g_ == other.g_ && b_ == other.b_ && a_ == other.a_;
    }
    RgbaColor textColor() const {
        return {static_cast<double>(r_) / 255.0, static_cast<double>(g_) / 255.0,
                static_cast<double>(b_) / 255.0, static_cast<double>(a_) / 100.0};
    }

    static const JsonMapping<PreferencesColor>& jsonMapping();

  private:
    std::int64_t r_ = 0;
    std::int64_t g_ = 0;
    std::int64_t b_ = 0;
    std::int64_t a_ = 100;
};

}  // namespace parvonel
