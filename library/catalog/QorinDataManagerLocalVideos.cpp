/*
 * Reads the state of the local videos from the download queue and the "Videos" folder: whether one
 * video is queued, on disk or neither, and which files lie in the folder, newest first. The queue
 * is asked before the disk, so a video that is waiting or loading counts as queued even if a file
 * of its name exists. Nothing found on disk is cached here, so each call sees the folder as it is
 * at that moment.
 */
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

QorinDataManager& QorinDataManager::sharedInstance() {
    return platform::shared<QorinDataManager>();
}

std::string QorinDataManager::videosFolder() {
    return platform::standardizePath(platform::current().documentsRoot() + "/Videos");
}

VideoDownloadState QorinDataManager::fetchVideoState(const std::string& videoKey) const {
    const std::string name = platform::lastPathComponent(videoKey);
    // Entries match by last path component, so two keys that differ only in their folder count as
    // the same video.
    for (const auto& entry : downloadingArray_) {
        if (platform::lastPathComponent(entry) == name)
            return kVideoQueued;
    }
    const auto local = PreferencesModel::localVideoName(videoKey);
    if (!local)
        return kVideoNotDownloaded;
    return platform::fileExists(fs::path(videosFolder()) / *local) ? kVideoDownloaded
                                                                   : kVideoNotDownloaded;
}

void QorinDataManager::deleteVideo(const std::string& videoKey) {
    const auto local = PreferencesModel::localVideoName(videoKey);
    if (!local)
        return;
    std::error_code ec;
    // With an error code given, remove does not throw on a file system error, and a file that is
    // already gone is no error.
    fs::remove(fs::path(videosFolder()) / *local, ec);
}

std::vector<std::string> QorinDataManager::allDownloadedVideoList() {
    const fs::path folder = videosFolder();
    struct Entry {
        std::string relative;
        fs::file_time_type modified;
        bool known;
    };
    std::vector<Entry> entries;
    std::error_code ec;
    // A missing folder sets ec at construction, so the loop is never entered and the list is
    // empty. An error while stepping ends the walk and keeps what was found so far.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError))
            continue;
        const std::string ext = it->path().extension().string();
        if (ext != ".mp4" && ext != ".mov" && ext != ".mpg")
            continue;
        std::string relative = it->path().lexically_relative(folder).string();
        // Dated by its own file, wherever it lies below "Videos".
        std::error_code timeError;
        auto modified = fs::last_write_time(it->path(), timeError);
        entries.push_back({std::move(relative), modified, !timeError});
    }
    // Files whose time could be read come first, and the others follow in the order of the walk.
    // Two files without a time compare as equal, which keeps the ordering valid and their
    // placeholder times out of it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.known != b.known)
            return a.known;
        return a.known && a.modified > b.modified;
    });
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (auto& e : entries)
        out.push_back(std::move(e.relative));
    return out;
}

}  // namespace parvonel
