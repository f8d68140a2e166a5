#pragma once

#include <memory>

#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Player.h"
#include "platform/RunLoop.h"
#include "platform/Screens.h"
#include "platform/StillFrame.h"
#include "platform/Window.h"

namespace platform::real {

// Qt's screens; display changes are posted on `center` once they settle.
// Needs the QGuiApplication.
std::unique_ptr<Screens> makeQtScreens(NotificationCenter& center);
// Desktop-level windows and their views on Qt and X11/EWMH.
std::unique_ptr<WindowServer> makeQtWindowServer(const Clock& clock);
// Players on libmpv, drawing into the views' native windows; the video
// output is $PARVONEL_MPV_VO, or "gpu,x11" (plain "x11" without a GPU).
std::unique_ptr<Media> makeMpvMedia(RunLoop& runLoop, NotificationCenter& center);
// Still frames with FFmpeg on a worker thread.
std::unique_ptr<StillFrames> makeFfmpegStillFrames(RunLoop& runLoop);
// JPEG with TurboJPEG.
std::unique_ptr<ImageCodec> makeTurboJpegCodec();

}  // namespace platform::real
