#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "library/storage/OssCredentialProvider.h"
#include "library/storage/OssError.h"
#include "platform/HttpTransport.h"

namespace parvonel {

// Client settings; the defaults are what the program uses.
struct OssClientConfiguration {
    double connectTimeout = 30;  // seconds to connect
    double stallTimeout = 60;    // a transfer that receives nothing for this long fails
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
    // the main run loop, at most every 0.1 s and once the body is whole.
    std::function<void(std::int64_t received, std::int64_t expected)> downloadProgress;

    // The completion then runs with the cancellation error.
    void cancel();
    bool isCancelled() const { return cancelled_; }

  private:
    friend class OssClient;
    bool cancelled_ = false;
    std::function<void()> stop_;
};

struct OssGetObjectResult {
    std::optional<OssError> error;
    long httpStatus = 0;
    std::int64_t bytesWritten = 0;
};

// A client of the object-storage service on one region's endpoint, over the
// platform's HTTP transport. Main thread; completions run on the main run loop.
class OssClient {
  public:
    using Completion = std::function<void(const OssGetObjectResult&)>;

    OssClient(std::string endpoint, std::shared_ptr<OssCredentialProvider> credentialProvider,
              OssClientConfiguration configuration = {});
    // Cancels what still runs; its completions do not run.
    ~OssClient();
    OssClient(const OssClient&) = delete;
    OssClient& operator=(const OssClient&) = delete;

    void getObject(const std::shared_ptr<OssGetObjectRequest>& request,
                   const Completion& completion);

    const std::string& endpoint() const { return endpoint_; }

    // The URL of an object: virtual-hosted on a named host, path-style on an
    // address (such as the local storage server).
    static std::string objectUrl(const std::string& endpoint, const std::string& bucket,
                                 const std::string& key);
    // The service's bucket names: 3 to 63 of a-z, 0-9 and "-".
    static bool isValidBucketName(const std::string& name);
    // Keys whose folders are "." or "..": the path sent would not be the one signed.
    static bool hasDotSegment(const std::string& key);

    // Whether a file name is one of the hidden part files of a download.
    static bool isPartFileName(const std::string& name);
    // The longest file name whose part file still fits in a folder entry.
    // (".<name>.XXXXXX.part" must fit in 255 bytes).
    static constexpr std::size_t kLongestDownloadName = 255 - 13;
    // Removes part files left in a folder by a process that died mid-download.
    static void removeStalePartFiles(const std::filesystem::path& folder);

  private:
    std::optional<OssError> refusal(const OssGetObjectRequest& request) const;

    std::string endpoint_;
    std::shared_ptr<OssCredentialProvider> credentialProvider_;
    OssClientConfiguration configuration_;
    std::map<platform::HttpRequestId, std::shared_ptr<OssGetObjectRequest>> running_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace parvonel
