#pragma once

#include <cstddef>
#include <string>

namespace parvonel {

// How the settings remember a display, by its position in the screen list.
// Key: "main_screen" for position 0, "second_screen_<i>" after it.
std::string displayKey(std::size_t position);
// Title: the localized "Mac Display" for position 0, "<Display> <i>" after it;
// localized when formed.
std::string displayTitle(std::size_t position);

}  // namespace parvonel
