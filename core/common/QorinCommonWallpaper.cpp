/*
 * Encodes a still frame as JPEG through the platform's image codec and writes it atomically to the
 * path the caller gives.
 */
#include <system_error>

#include "core/common/QorinCommon.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

std::string QorinCommon::wallpaperFolderPath() {
    return platform::appendPathComponent(homeDictPath(), "Wallpaper");
}

std::optional<std::string> QorinCommon::transferImage(const platform::Image& image) {
    return platform::current().imageCodec().jpegData(image);
}

bool QorinCommon::cacheWallpaper(const platform::Image& image, const std::string& picturePath) {
    std::error_code ec;
    // The error code overload does not throw on a filesystem error; ec is not read, so the result
    // rests on the encoding and the write alone.
    std::filesystem::create_directories(wallpaperFolderPath(), ec);
    const auto data = transferImage(image);
    if (!data)
        return false;
    return platform::writeFileAtomically(picturePath, *data);
}

}  // namespace parvonel
