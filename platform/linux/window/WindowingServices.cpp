#include "platform/linux/WindowingServices.h"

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
    return std::make_unique<MpvMedia>(runLoop, center);
}

std::unique_ptr<StillFrames> makeFfmpegStillFrames(RunLoop& runLoop) {
    return std::make_unique<FfmpegStillFrames>(runLoop);
}

std::unique_ptr<ImageCodec> makeTurboJpegCodec() {
    return std::make_unique<TurboJpegCodec>();
}

}  // namespace platform::real
