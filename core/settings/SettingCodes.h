#pragma once

#include <cstdint>

// The integer codes of the settings, as the settings file stores them. A code
// read from a file that names no enumerator is kept as it is (and written back
// unchanged); each use says how such a value behaves.
namespace parvonel {

// How the wallpaper changes at the end of a video ("playlist_mode").
enum class PlaylistMode : std::int64_t {
    repeatCurrent = 0,
    inOrder = 1,  // also every value other than 0 and 2
    shuffled = 2,
};

// The unit of the automatic change interval ("auto_change_type").
enum class AutoChangeUnit : std::int64_t {
    days = 0,  // also every value out of range
    hours = 1,
    minutes = 2,
    seconds = 3,
};

}  // namespace parvonel
