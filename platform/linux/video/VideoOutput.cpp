#include "VideoOutput.h"

#include <cstdlib>
#include <filesystem>

namespace platform::real {

namespace {
// A GPU the video output and hardware decoders could use. Without one, vo=gpu
// gives up only after a few hundred milliseconds, and the decoder probes print
// driver errors that are not the user's problem.
bool hasRenderNode() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    }
    return false;
}

std::string fromEnvironment(const char* name, const char* withGpu, const char* withoutGpu) {
    const char* value = std::getenv(name);
    if (value && *value)
        return value;
    static const bool gpu = hasRenderNode();
    return gpu ? withGpu : withoutGpu;
}
}  // namespace

std::string videoOutput() {
    return fromEnvironment("PARVONEL_MPV_VO", "gpu,x11", kSharedSoftwareOutput);
}

std::string hardwareDecoding() {
    return fromEnvironment("PARVONEL_MPV_HWDEC", "auto-safe", "no");
}

}  // namespace platform::real
