#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace parvonel {

// The one catalog object of the program: the two catalog lists, their caches
// and refresh, the download queue over the object storage, and the state of
// the local videos in "Videos".
class QorinDataManager {
  public:
    static QorinDataManager& sharedInstance();

    // --- Local videos ---
    // 0 not downloaded, 1 in the download queue, 2 downloaded.
    int fetchVideoState(const std::string& videoKey) const;
    // Removes "Videos/<file name of the key>"; errors are ignored.
    void deleteVideo(const std::string& videoKey);
    // The video files below "Videos" (mp4, mov, mpg), relative paths, newest first.
    static std::vector<std::string> allDownloadedVideoList();

    // The folder of the program's videos, standardised.
    static std::string videosFolder();

    // --- Download queue ---
    // Video keys in queue order; the head is the running download.
    const std::vector<std::string>& downloadingArray() const { return downloadingArray_; }

  private:
    std::vector<std::string> downloadingArray_;
    mutable std::recursive_mutex queueLock_;
};

}  // namespace parvonel
