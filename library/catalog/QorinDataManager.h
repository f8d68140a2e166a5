#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace parvonel {

class OssClient;
class OssGetObjectRequest;
struct OssGetObjectResult;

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
    // Queues a video; it starts when it becomes the head.
    void downloadVideo(const std::string& videoKey);
    // The running download's fraction when the key's file name is the head's, else 0.
    double getDownloadingTaskProgress(const std::string& videoKey) const;
    // Takes the video out of the queue; stops it when it runs and starts the next.
    void cancelDownloadingTask(const std::string& videoKey);
    // Stops the running download and empties the queue.
    void cancelAllDownloadingTask();
    // The credential provider with the request signer and the two regional
    // storage clients (a step of commInit).
    void configureStorageClients();
    const std::shared_ptr<OssClient>& hangzhouClient() const { return hangzhouClient_; }
    const std::shared_ptr<OssClient>& hongkongClient() const { return hongkongClient_; }
    // The most recently started download; cleared only by cancel-all.
    const std::shared_ptr<OssGetObjectRequest>& currentRequest() const { return currentRequest_; }
    double downloadingProgress() const { return downloadingProgress_; }

  private:
    std::vector<std::string> downloadingArray_;
    mutable std::recursive_mutex queueLock_;
    // Written on a storage client's thread, read on the main thread.
    std::atomic<double> downloadingProgress_{0};

    // Download queue: each started request has its own id; only the current
    // one may move the queue.
    void startDownload(const std::string& videoKey);
    void downloadFinished(std::uint64_t requestId, const std::string& videoKey,
                          const OssGetObjectResult& result);
    std::shared_ptr<OssGetObjectRequest> currentRequest_;
    std::atomic<std::uint64_t> currentRequestId_{0};
    std::uint64_t lastRequestId_ = 0;
    // Work posted to the main run loop runs only while this object lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // After the state their threads touch, so they stop (and join) first.
    std::shared_ptr<OssClient> hangzhouClient_;
    std::shared_ptr<OssClient> hongkongClient_;
};

}  // namespace parvonel
