#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

namespace detail {
template <class T>
std::string formatArgument(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "1" : "0";
    } else if constexpr (std::is_arithmetic_v<T>) {
        std::ostringstream out;
        out << value;
        return out.str();
    } else {
        return std::string(value);
    }
}
std::string renderFormat(std::string_view format, const std::vector<std::string>& arguments);
}  // namespace detail

// Renders the program's message formats: each %@, %ld, %lld, %d, %u, %f or %s
// takes the next argument in order; %% is a percent sign.
template <class... Args>
std::string format(std::string_view fmt, const Args&... args) {
    return detail::renderFormat(fmt, {detail::formatArgument(args)...});
}

}  // namespace platform
