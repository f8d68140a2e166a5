#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/Error.h"
#include "platform/HttpTransport.h"
#include "platform/Image.h"

namespace parvonel {

// The address with every path segment percent-encoded (RFC 3986 pchar kept),
// so a file name with spaces, "#", "?" or non-ASCII letters names one object.
std::string percentEncodedAddress(const std::string& url);

// A picture the loader has: the decoded image and its file in the disk cache,
// which the image views show.
struct LoadedImage {
    std::shared_ptr<platform::Image> image;
    std::string file;
};

// Runs work in order on one thread of its own, so that reading, decoding and
// writing pictures never holds up the main thread.
class SerialWorker {
  public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;
    void run(std::function<void()> work);

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

// Preview pictures by address, through the one HTTP transport, with a memory
// cache bounded in bytes (least recently used goes first) and a disk cache
// bounded in size (oldest file goes first). Main thread only; completions run
// on the main run loop, never inside load().
class ImageLoader {
  public:
    // Runs work off the main thread; tests run it in place.
    using Executor = std::function<void(std::function<void()>)>;
    using Completion = std::function<void(platform::Result<LoadedImage>)>;

    struct Options {
        std::filesystem::path diskFolder;
        std::size_t memoryBytes = 96u * 1024 * 1024;
        std::uintmax_t diskBytes = 256u * 1024 * 1024;
        std::size_t pictureSizeCap = 16u * 1024 * 1024;
        Executor executor;  // empty: a worker thread of the loader's own
    };

    ImageLoader();  // $XDG_CACHE_HOME/Parvonel/Pictures, or ~/.cache/Parvonel/Pictures
    explicit ImageLoader(Options options);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    static ImageLoader& sharedInstance();
    // Replaces the options before the first load (tests point the shared
    // loader at their own folder and run its work in place).
    void configure(Options options);

    // Loads the picture of url for target (an image view), replacing the
    // target's pending request, whose completion then never runs. An address
    // that failed before fails again at once unless retryFailed is set.
    void load(const void* target, const std::string& url, bool retryFailed, Completion completion);
    // Drops the target's pending request.
    void cancel(const void* target);

    const Options& options() const { return options_; }
    // The disk cache's file of an address: a SHA-256 of the address.
    std::filesystem::path diskFileFor(const std::string& url) const;
    std::size_t memoryCacheBytes() const { return memoryBytes_; }
    bool isInMemory(const std::string& url) const { return memoryIndex_.count(url) != 0; }
    std::size_t pendingCount() const { return pending_.size(); }

  private:
    struct Pending {
        std::uint64_t ticket = 0;
        std::string url;
        platform::HttpRequestId request = 0;
        Completion completion;
    };
    void fromDiskOrNetwork(const void* target, std::uint64_t ticket, const std::string& url);
    void fromNetwork(const void* target, std::uint64_t ticket, const std::string& url);
    void finish(const void* target, std::uint64_t ticket, platform::Result<LoadedImage> result);
    void remember(const std::string& url, const LoadedImage& loaded);
    void runOffMain(std::function<void()> work);
    void postToMain(std::function<void()> work);
    // Off the main thread: the disk cache kept within its bound.
    static void evictDisk(const std::filesystem::path& folder, std::uintmax_t bound);

    Options options_;
    std::map<const void*, Pending> pending_;
    std::uint64_t lastTicket_ = 0;
    std::map<std::string, platform::Error> failed_;
    std::list<std::pair<std::string, LoadedImage>> memory_;  // most recent first
    std::map<std::string, std::list<std::pair<std::string, LoadedImage>>::iterator> memoryIndex_;
    std::size_t memoryBytes_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Made on first use; last, so that its thread ends before anything it may touch.
    std::unique_ptr<SerialWorker> worker_;
};

}  // namespace parvonel
