#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "library/storage/OssCredentialProvider.h"
#include "library/storage/OssError.h"

namespace parvonel {

// Client settings; the defaults are what the program uses.
struct OssClientConfiguration {
    double connectTimeout = 30;  // seconds to connect
    double stallTimeout = 60;    // a transfer that receives nothing for this long fails
    bool verifyPeer = true;      // TLS certificate and host verification
};

// One get-object request: the object, where its body goes, progress and cancel.
class OssGetObjectRequest {
  public:
    std::string bucketName;
    std::string objectKey;
    // The body streams to a hidden part file beside this path, which replaces
    // it only once the whole body is on disk.
    std::filesystem::path downloadToFile;
    // Bytes received so far and bytes expected in all (-1 while unknown); on
    // the client's thread, at most every 0.1 s and once the body is whole.
    std::function<void(std::int64_t received, std::int64_t expected)> downloadProgress;

    void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

  private:
    std::atomic<bool> cancelled_{false};
};

struct OssGetObjectResult {
    std::optional<OssError> error;
    long httpStatus = 0;
    std::int64_t bytesWritten = 0;
};

// A client of the object-storage service on one region's endpoint. Each
// request runs on a thread of its own; its completion runs there too.
class OssClient {
  public:
    using Completion = std::function<void(const OssGetObjectResult&)>;

    OssClient(std::string endpoint, std::shared_ptr<OssCredentialProvider> credentialProvider,
              OssClientConfiguration configuration = {});
    // Cancels what still runs and waits for it.
    ~OssClient();
    OssClient(const OssClient&) = delete;
    OssClient& operator=(const OssClient&) = delete;

    void getObject(std::shared_ptr<OssGetObjectRequest> request, Completion completion);

    const std::string& endpoint() const { return endpoint_; }

    // The URL of an object: virtual-hosted on a named host, path-style on an
    // address (such as the local storage server).
    static std::string objectUrl(const std::string& endpoint, const std::string& bucket,
                                 const std::string& key);

    // Whether a file name is one of the hidden part files of a download.
    static bool isPartFileName(const std::string& name);
    // Removes part files left in a folder by a process that died mid-download.
    static void removeStalePartFiles(const std::filesystem::path& folder);

  private:
    struct Running;
    OssGetObjectResult run(OssGetObjectRequest& request) const;
    void reapFinished();

    std::string endpoint_;
    std::shared_ptr<OssCredentialProvider> credentialProvider_;
    OssClientConfiguration configuration_;
    std::mutex mutex_;
    std::list<std::shared_ptr<Running>> running_;
};

}  // namespace parvonel
