#pragma once

#include <string>

namespace platform::real {

// The video output mpv uses: $PARVONEL_MPV_VO, else "gpu,x11" on a machine
// with a GPU render node and kSharedSoftwareOutput without.
std::string videoOutput();
// The hardware decoding mpv tries: $PARVONEL_MPV_HWDEC, else "auto-safe" with a
// GPU render node and "no" without.
std::string hardwareDecoding();

// One decoder per file, its frames rendered in software and shared by every
// window that shows that file; any other output gives each window a player of
// its own drawing into the window.
inline constexpr char kSharedSoftwareOutput[] = "libmpv";
inline bool usesSharedDecoders() {
    return videoOutput() == kSharedSoftwareOutput;
}

}  // namespace platform::real
