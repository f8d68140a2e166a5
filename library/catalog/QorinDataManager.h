#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/catalog/PopularVideoModel.h"

namespace parvonel {

class HttpClient;
class HttpByteBudget;
class OssClient;
class OssGetObjectRequest;
struct OssGetObjectResult;

// The state of a video in the gallery, as the integers its cells compare.
enum VideoDownloadState : int {
    kVideoNotDownloaded = 0,
    kVideoQueued = 1,
    kVideoDownloaded = 2,
};

// The one catalog object of the program: the two catalog lists, their caches
// and refresh, the download queue over the object storage, and the state of
// the local videos in "Videos". Main thread only, the download queue too:
// every answer of the network arrives on the main run loop. The one exception
// is the start's reading of the local lists, which may run on a thread of its
// own (see readLocalListsOffMainThread).
class QorinDataManager {
  public:
    // A catalog list is replaced whole, never edited, so a holder may keep it.
    using VideoList = std::shared_ptr<const std::vector<PopularVideoModel>>;
    using ListCompletion = std::function<void(const VideoList&)>;

    QorinDataManager();
    ~QorinDataManager();
    QorinDataManager(const QorinDataManager&) = delete;
    QorinDataManager& operator=(const QorinDataManager&) = delete;

    static QorinDataManager& sharedInstance();

    // --- Catalog ---
    // Folders, cache paths, the local lists, then a refresh of both catalogs.
    void commInit();
    // From now on commInit reads the local lists (files, decryption and
    // records) on a thread of its own, so that the start does not wait for
    // them; the lists and then the refresh follow on the main run loop. Until
    // they arrive, every reader of the lists below waits for them. Off, as
    // by default, commInit reads them in place.
    void readLocalListsOffMainThread(bool offMainThread) { offMainThread_ = offMainThread; }
    // Both lists from the caches or the built-in copies.
    void configLocalVideos();
    // The released part of a catalog, newest first.
    std::vector<PopularVideoModel> getVideosList(bool exclusive) const;
    // Refresh a catalog from both regions while it is shorter than the day's
    // release count; the completion runs each time an answer replaces it.
    void updatePopurlarVideosFromWeb(std::function<void()> completion = {});
    void updateExclusiveVideosFromWeb(std::function<void()> completion = {});
    // The day's release count of a catalog (local calendar days).
    static std::int64_t getCurrentShowVideosCount(bool exclusive);
    VideoList allVideoListFromLocal();
    VideoList allExclusiveVideosListFromLocal();
    // One remote list: GET the URL; a list that opens and parses is cached at
    // cachePath (atomically) and handed to the completion as plain records; a
    // failed request calls the failure callback, when given.
    void allVideoListFromWeb(const std::string& url, const std::string& cachePath,
                             ListCompletion completion, std::function<void()> failure);

    // Absent (null) until commInit.
    const VideoList& allPopurlarVideosArray() const {
        awaitLocalLists();
        return allPopurlarVideosArray_;
    }
    const VideoList& allExclusiveVideosArray() const {
        awaitLocalLists();
        return allExclusiveVideosArray_;
    }
    const std::string& cachePopurlarPath() const { return cachePopurlarPath_; }
    const std::string& cacheExclusivePath() const { return cacheExclusivePath_; }
    double downloadingProgress() const { return downloadingProgress_; }
    // List requests not yet answered.
    std::size_t pendingListRequestCount() const { return listClients_.size(); }

    // The records of a container: nothing when it does not open or is not a JSON
    // array; elements that are no record or name an unsafe key are skipped.
    static std::optional<std::vector<PopularVideoModel>> recordsFromContainer(
        const std::string& data, bool exclusive);

    // --- Local videos ---
    // Queued while in the download queue (even when a file of its name
    // exists), else downloaded when its file is in "Videos".
    VideoDownloadState fetchVideoState(const std::string& videoKey) const;
    // Removes "Videos/<file name of the key>"; errors are ignored.
    void deleteVideo(const std::string& videoKey);
    // The video files below "Videos" (mp4, mov, mpg), relative paths, newest first.
    static std::vector<std::string> allDownloadedVideoList();

    // The folder of the program's videos, standardised.
    static std::string videosFolder();
    // The folder of the catalog caches, standardised.
    static std::string jsonCacheFolder();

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

    // Where a catalog's lists lie and how it is released.
    struct Catalog;

  private:
    VideoList localList(const Catalog& catalog);
    static VideoList localList(const Catalog& catalog, const std::string& cachePath);
    // Takes the lists read off the main thread, waiting for them when needed.
    void awaitLocalLists() const;
    void localListsArrived();
    void updateFromWeb(const Catalog& catalog, std::function<void()> completion);
    VideoList& heldList(const Catalog& catalog);

    std::vector<std::string> downloadingArray_;
    // Filled in by awaitLocalLists while the start's reading is in flight.
    mutable VideoList allPopurlarVideosArray_;
    mutable VideoList allExclusiveVideosArray_;
    bool offMainThread_ = false;
    // The start's reading of the local lists and what it read; the refresh
    // waits for the lists.
    mutable std::thread localListReader_;
    VideoList readPopurlar_;
    VideoList readExclusive_;
    bool refreshDue_ = false;
    std::string cachePopurlarPath_;
    std::string cacheExclusivePath_;
    double downloadingProgress_ = 0;
    // Download queue: each started request has its own id; only the current
    // one may move the queue.
    void startDownload(const std::string& videoKey);
    void downloadFinished(std::uint64_t requestId, const std::string& videoKey,
                          const OssGetObjectResult& result);
    std::shared_ptr<OssGetObjectRequest> currentRequest_;
    std::uint64_t currentRequestId_ = 0;
    std::uint64_t lastRequestId_ = 0;
    // Work posted to the main run loop runs only while this object lives.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last but the list clients, so their requests are cancelled first.
    std::shared_ptr<OssClient> hangzhouClient_;
    std::shared_ptr<OssClient> hongkongClient_;
    // What the list answers in flight may hold in memory together.
    std::shared_ptr<HttpByteBudget> listBudget_;
    // Clients of the list requests in flight; last, so they go first.
    std::list<std::unique_ptr<HttpClient>> listClients_;
};

}  // namespace parvonel
