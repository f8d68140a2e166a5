// The download queue of the catalog manager: one video at a time from the
// bucket of the chosen route into "Videos". Main thread only: the storage
// clients answer on the main run loop.
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "core/common/ImplementerSettings.h"
#include "core/common/QorinNotificationManager.h"
#include "core/settings/PreferencesModel.h"
#include "library/catalog/QorinDataManager.h"
#include "library/storage/OssAccessKeyPair.h"
#include "library/storage/OssClient.h"
#include "library/storage/OssRequestSigner.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

namespace {
std::string fileNameOf(const std::string& videoKey) {
    return platform::lastPathComponent(videoKey);
}

void notifyUser(const std::string& message) {
    QorinNotificationManager::sharedInstance().sendNotification(platform::localized("Parvonel"),
                                                                message);
}

// 0 while the size is unknown or 0, else received / expected within 0..1.
double progressFraction(std::int64_t received, std::int64_t expected) {
    if (expected <= 0 || received <= 0)
        return 0;
    return std::clamp(static_cast<double>(received) / static_cast<double>(expected), 0.0, 1.0);
}

// The service's code and message as compact JSON, or the error's own text.
// Outside text that is not UTF-8 becomes replacement characters, not a throw.
std::string failureMessage(const OssError& error) {
    if (!error.userInfo.empty())
        return nlohmann::json(error.userInfo)
            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return error.localizedDescription;
}
}  // namespace

void QorinDataManager::configureStorageClients() {
    const ImplementerSettings& settings = ImplementerSettings::sharedInstance();
    const OssAccessKeyPairLoad load = loadOssAccessKeyPair(platform::current().configRoot());
    if (!load)
        platform::log(load.error().message);
    platform::RunLoop& mainLoop = platform::mainRunLoop();
    const std::weak_ptr<int> alive = alive_;
    // The user is told on the next turn of the run loop, after the request fails.
    OssRequestSigner signer(load.asOptional(), [&mainLoop, alive] {
        mainLoop.post([alive] {
            if (!alive.expired())
                notifyUser(platform::localized("Aliyun init failed"));
        });
    });
    auto provider = std::make_shared<OssCredentialProvider>(std::move(signer));
    hangzhouClient_ = std::make_shared<OssClient>(settings.mainland.endpoint, provider);
    hongkongClient_ = std::make_shared<OssClient>(settings.hongkong.endpoint, provider);
    // Downloads end with the process; a part file left by one that died is litter.
    OssClient::removeStalePartFiles(videosFolder());
}

void QorinDataManager::downloadVideo(const std::string& videoKey) {
    // A copy: the caller may pass an entry of the queue, which changes below.
    const std::string key = videoKey;  // NOLINT(performance-unnecessary-copy-initialization)
    const std::string name = fileNameOf(key);
    if (!platform::isSafeFileName(name)) {
        platform::log(platform::format("Refusing to download %@: it names no file.", key));
        return;
    }
    if (!downloadingArray_.empty() && fileNameOf(downloadingArray_.front()) == name) {
        startDownload(key);
        return;
    }
    if (std::any_of(downloadingArray_.begin(), downloadingArray_.end(),
                    [&](const std::string& entry) { return fileNameOf(entry) == name; })) {
        return;
    }
    const bool wasEmpty = downloadingArray_.empty();
    downloadingArray_.push_back(key);
    if (wasEmpty)
        startDownload(key);
}

void QorinDataManager::startDownload(const std::string& videoKey) {
    platform::log(platform::format("Will download video: %@", videoKey));
    if (!hangzhouClient_ || !hongkongClient_)
        configureStorageClients();
    const bool hongkong = PreferencesModel::sharedInstance().isHongkongLine();
    const ImplementerSettings& settings = ImplementerSettings::sharedInstance();

    auto request = std::make_shared<OssGetObjectRequest>();
    request->bucketName = hongkong ? settings.hongkong.bucket : settings.mainland.bucket;
    request->objectKey = videoKey;
    request->downloadToFile = fs::path(videosFolder()) / fileNameOf(videoKey);
    const std::uint64_t requestId = ++lastRequestId_;
    currentRequest_ = request;
    currentRequestId_ = requestId;
    downloadingProgress_ = 0;

    platform::RunLoop& mainLoop = platform::mainRunLoop();
    const std::weak_ptr<int> alive = alive_;
    request->downloadProgress = [this, requestId, videoKey, alive, &mainLoop](
                                    std::int64_t received, std::int64_t expected) {
        if (alive.expired())
            return;
        // A request that is no longer current does not move the bar.
        if (currentRequestId_ != requestId)
            return;
        downloadingProgress_ = progressFraction(received, expected);
        mainLoop.post([alive, videoKey] {
            if (!alive.expired())
                platform::defaultCenter().post(videoKey);
        });
    };
    auto& client = hongkong ? hongkongClient_ : hangzhouClient_;
    client->getObject(request,
                      [this, requestId, videoKey, alive](const OssGetObjectResult& result) {
                          if (!alive.expired())
                              downloadFinished(requestId, videoKey, result);
                      });
}

void QorinDataManager::downloadFinished(std::uint64_t requestId, const std::string& videoKey,
                                        const OssGetObjectResult& result) {
    // On success the client has already put the whole file in place.
    if (result.error)
        notifyUser(platform::format("%@", failureMessage(*result.error)));
    const std::weak_ptr<int> alive = alive_;
    platform::mainRunLoop().postAfter(0.1, [alive, videoKey] {
        if (!alive.expired())
            platform::defaultCenter().post(videoKey);
    });
    // A cancelled request, perhaps of a video queued again since, leaves the
    // queue to the request that replaced it.
    if (requestId != currentRequestId_)
        return;
    const std::string name = fileNameOf(videoKey);
    const auto found =
        std::find_if(downloadingArray_.begin(), downloadingArray_.end(),
                     [&](const std::string& entry) { return fileNameOf(entry) == name; });
    if (found == downloadingArray_.end())
        return;
    const std::string removed = *found;
    std::erase(downloadingArray_, removed);
    if (!downloadingArray_.empty())
        downloadVideo(downloadingArray_.front());
}

double QorinDataManager::getDownloadingTaskProgress(const std::string& videoKey) const {
    if (downloadingArray_.empty() || fileNameOf(downloadingArray_.front()) != fileNameOf(videoKey))
        return 0;
    return downloadingProgress_;
}

void QorinDataManager::cancelDownloadingTask(const std::string& videoKey) {
    const std::string name = fileNameOf(videoKey);
    for (std::size_t i = 0; i < downloadingArray_.size(); ++i) {
        if (fileNameOf(downloadingArray_[i]) != name)
            continue;
        const std::string removed = downloadingArray_[i];
        std::erase(downloadingArray_, removed);
        if (i == 0) {
            if (currentRequest_)
                currentRequest_->cancel();
            currentRequestId_ = 0;
            if (!downloadingArray_.empty())
                downloadVideo(downloadingArray_.front());
        }
        return;
    }
}

void QorinDataManager::cancelAllDownloadingTask() {
    if (currentRequest_)
        currentRequest_->cancel();
    currentRequest_.reset();
    currentRequestId_ = 0;
    downloadingArray_.clear();
}

}  // namespace parvonel
