/*
 * Builds the colour from four integers and maps it to and from JSON, both through the setters, so
 * one opacity rule covers values from code and from the file.
 */
#include "core/settings/PreferencesColor.h"

namespace parvonel {

PreferencesColor PreferencesColor::initWithR(std::int64_t r, std::int64_t g, std::int64_t b,
                                             std::int64_t a) {
    PreferencesColor color;
    color.setR(r);
    color.setG(g);
    color.setB(b);
    // Opacity 50 stays 50, while 0 and 150 both become 100; r, g and b are stored unchecked.
    color.setA(a);
    return color;
}

const JsonMapping<PreferencesColor>& PreferencesColor::jsonMapping() {
    using C = PreferencesColor;
    // Through the setters: the opacity rule holds for stored values too.
    static const auto mapping = JsonMapping<C>()
                                    .integer("r", &C::r, &C::setR)
                                    .integer("g", &C::g, &C::setG)
                                    .integer("b", &C::b, &C::setB)
                                    .integer("a", &C::a, &C::setA);
    return mapping;
}

}  // namespace parvonel
