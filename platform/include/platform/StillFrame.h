#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Image.h"
#include "platform/RunLoop.h"

namespace platform {

// A picture made straight at its final size.
struct StillFrameFill {
    Size presentationSize;  // the size the frame is shown at
    Size size;              // the picture's size
};

struct StillFrameOptions {
    // Rotates the frame upright as the video track asks.
    bool appliesPreferredTrackTransform = false;
    // When set, the picture is what Image::resizeImageWithSize(size) would
    // make of the frame shown at presentationSize, made in one pass with no
    // full-size frame beside it; its size in points is its pixel size.
    std::optional<StillFrameFill> fill;
};

// Single pictures taken from video files. The image is at the frame's pixel
// size; a time past the end gives the last frame. Making one takes 0.1–0.6 s
// on the real platform.
class StillFrames {
  public:
    using Completion = std::function<void(std::shared_ptr<Image>)>;
    virtual ~StillFrames() = default;

    // Blocks the caller until the frame is made; nullptr when none can be.
    virtual std::shared_ptr<Image> copyImageAtTime(const std::string& path, Seconds time,
                                                   StillFrameOptions options = {}) = 0;
    // Made off the main thread; the completion runs on the main run loop,
    // completions in the order of the requests, with the same image
    // copyImageAtTime would give (nullptr when none can be made).
    virtual void generateImageAtTime(const std::string& path, Seconds time,
                                     StillFrameOptions options, Completion completion) = 0;
};

}  // namespace platform
