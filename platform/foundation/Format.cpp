/*
 * Fills a printf-like template with arguments that are already strings, so a conversion letter
 * only marks a place and applies no formatting of its own.
 */
#include "platform/Format.h"

namespace platform::detail {

std::string renderFormat(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // A conversion: optional length modifiers, then one conversion letter.
        std::size_t j = i + 1;
        while (j < format.size() &&
               (format[j] == 'l' || format[j] == 'h' || format[j] == 'z' || format[j] == 'q')) {
            ++j;
        }
        // "%ld of %@" with "3" and "9" gives "3 of 9". A conversion with no argument left
        // vanishes, while an unknown one such as "%y" stays as text.
        if (j < format.size() &&
            std::string_view("@dDiuUxXfsgc").find(format[j]) != std::string_view::npos) {
            if (next < arguments.size())
                out += arguments[next];
            ++next;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace platform::detail
