#include "platform/linux/WindowingServices.h"

#include <malloc.h>

#include "../video/FfmpegStillFrames.h"
#include "../video/MpvMedia.h"
#include "../video/TurboJpegCodec.h"
#include "QtWindowServer.h"

namespace platform::real {

std::unique_ptr<Screens> makeQtScreens(NotificationCenter& center) {
    return std::make_unique<QtScreens>(center);
}

std::unique_ptr<WindowServer> makeQtWindowServer(const Clock& clock) {
    return std::make_unique<QtWindowServer>(clock);
}

std::unique_ptr<Media> makeMpvMedia(RunLoop& runLoop, NotificationCenter& center) {
    // Video frames, decoder buffers and still images are the big blocks of
    // this process. Mapped one by one from 256 KiB on, each goes back to the
    // system when freed; glibc's moving threshold would keep them in a heap
    // that only grows as videos change.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    return std::make_unique<MpvMedia>(runLoop, center);
}

std::unique_ptr<StillFrames> makeFfmpegStillFrames(RunLoop& runLoop) {
    return std::make_unique<FfmpegStillFrames>(runLoop);
}

std::unique_ptr<ImageCodec> makeTurboJpegCodec() {
    return std::make_unique<TurboJpegCodec>();
}

}  // namespace platform::real
