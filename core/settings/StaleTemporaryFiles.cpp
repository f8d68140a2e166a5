/*
 * Sweeps leftover temporary files out of four folders in turn and logs a line just for those where
 * something was removed.
 */
#include "core/settings/StaleTemporaryFiles.h"

#include "core/common/QorinCommon.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

void removeStaleTemporaryFiles() {
    for (const char* folder : {"Setting", "Wallpaper", "Videos", "JsonCache"}) {
        const std::string path =
            platform::standardizePath(QorinCommon::homeDictPath() + "/" + folder);
        const auto removed = platform::removeStaleTemporaryFiles(path);
        // A folder with nothing to remove stays out of the log; the casts match the %ld in the
        // format.
        if (removed.count > 0)
            platform::log(platform::format("Removed %ld stale temporary files (%ld bytes) in %@.",
                                           static_cast<long>(removed.count),
                                           static_cast<long>(removed.bytes), path));
    }
}

}  // namespace parvonel
