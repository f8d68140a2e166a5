#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/RunLoop.h"
#include "platform/StillFrame.h"

namespace platform::real {

// One frame of a video file as an RGBA image, decoded with FFmpeg: seek back
// to the key frame before the time, decode up to it (past the end: the last
// frame), crop, correct the pixel aspect ratio and optionally the rotation,
// convert with Lanczos and the right colour matrix (BT.709 for untagged HD).
// The image's size in points is its pixel size.
std::shared_ptr<Image> decodeStillFrame(const std::string& path, Seconds time,
                                        StillFrameOptions options);

// Still frames on one worker thread; completions run on the main run loop in
// the order of the requests.
class FfmpegStillFrames : public StillFrames {
  public:
    explicit FfmpegStillFrames(RunLoop& runLoop);
    ~FfmpegStillFrames() override;

    std::shared_ptr<Image> copyImageAtTime(const std::string& path, Seconds time,
                                           StillFrameOptions options = {}) override;
    void generateImageAtTime(const std::string& path, Seconds time, StillFrameOptions options,
                             Completion completion) override;

  private:
    void work();

    RunLoop& runLoop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace platform::real
