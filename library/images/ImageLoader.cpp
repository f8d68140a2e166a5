/*
 * Loads pictures for targets known by pointer, looking in memory, then in the disk folder, then on
 * the network. load() registers a pending entry with a new ticket, and finish() calls the
 * completion only while that ticket is still the target's current one. File work and decoding go
 * through runOffMain() and report back by the main run loop. The maps and the list have no lock,
 * so load(), cancel() and the transport's callbacks belong on the main thread.
 */
#include "library/images/ImageLoader.h"

#include <openssl/evp.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <vector>

#include "core/common/ImplementerSettings.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {

// The characters a URL path segment may hold unescaped. "%" is not among them, so addresses must
// come unencoded: "a%20b" would become "a%2520b".
bool isPathCharacter(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=:@").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

std::filesystem::path defaultDiskFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::filesystem::path base;
    // Only an absolute XDG_CACHE_HOME is used; otherwise the folder lies under ".cache" in the
    // home directory, or in /tmp when HOME is not set.
    if (xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home ? home : "/tmp") / ".cache";
    }
    return base / "Parvonel" / "Pictures";
}

bool writeThroughTemporaryFile(const std::filesystem::path& target, const std::string& data) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    platform::TemporaryFile temporary(target);
    if (temporary.fd() < 0)
        return false;
    std::size_t done = 0;
    // write() may take only part of the data, so the loop goes on from the bytes already done. The
    // target gets its new contents only by the commit after the last byte.
    while (done < data.size()) {
        const ssize_t n = ::write(temporary.fd(), data.data() + done, data.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return temporary.commit(target) == 0;
}

}  // namespace

std::string percentEncodedAddress(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return url;
    const auto pathStart = url.find('/', scheme + 3);
    if (pathStart == std::string::npos)
        return url;
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = url.substr(0, pathStart);
    for (std::size_t i = pathStart; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == '/' || isPathCharacter(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// One thread runs the queued work in the order it was given.
SerialWorker::SerialWorker() {
    thread_ = std::thread([this] {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                // Reaching this with an empty queue means stopping. Work still queued at that
                // point is run first, so the destructor waits for all of it.
                if (queue_.empty())
                    return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // The work runs without the lock, so run() does not block behind a slow decode and may
            // be called from the work itself.
            work();
        }
    });
}

SerialWorker::~SerialWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void SerialWorker::run(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

ImageLoader::ImageLoader() : ImageLoader(Options{}) {}

ImageLoader::ImageLoader(Options options) {
    configure(std::move(options));
}

// The transport's callbacks hold a plain this without a check of alive_, so running requests are
// cancelled before the members go.
ImageLoader::~ImageLoader() {
    for (auto& [target, pending] : pending_) {
        if (pending.request)
            platform::current().httpTransport().cancel(pending.request);
    }
}

ImageLoader& ImageLoader::sharedInstance() {
    return platform::shared<ImageLoader>();
}

void ImageLoader::configure(Options options) {
    options_ = std::move(options);
    if (options_.diskFolder.empty())
        options_.diskFolder = defaultDiskFolder();
}

// The name is the SHA-256 of the text in hex, 64 characters, so any string works as a key whatever
// its length or characters.
std::filesystem::path ImageLoader::diskFileFor(const std::string& url) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(url.data(), url.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (unsigned int i = 0; i < length; ++i) {
        name += kHex[digest[i] >> 4];
        name += kHex[digest[i] & 15];
    }
    return options_.diskFolder / (name + ".picture");
}

// An executor from the options takes precedence; without one, the worker thread is made at the
// first use.
void ImageLoader::runOffMain(std::function<void()> work) {
    if (options_.executor) {
        options_.executor(std::move(work));
        return;
    }
    if (!worker_)
        worker_ = std::make_unique<SerialWorker>();
    worker_->run(std::move(work));
}

void ImageLoader::postToMain(std::function<void()> work) {
    platform::mainRunLoop().post([alive = std::weak_ptr<int>(alive_), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

void ImageLoader::cancel(const void* target) {
    auto it = pending_.find(target);
    if (it == pending_.end())
        return;
    const auto request = it->second.request;
    // The entry goes before the transport is told, so a callback caused by the cancelling finds no
    // matching ticket. The completion is not called. During a disk read there is no request yet,
    // and the missing entry alone stops the later steps.
    pending_.erase(it);
    if (request)
        platform::current().httpTransport().cancel(request);
}

// A target has at most one load, and a new one drops the old. Even results known at once go
// through the main run loop, so the caller's completion is not called directly from here.
void ImageLoader::load(const void* target, const std::string& address, bool retryFailed,
                       Completion completion) {
    cancel(target);
    const std::string url = percentEncodedAddress(address);
    const std::uint64_t ticket = ++lastTicket_;
    pending_[target] = Pending{ticket, url, 0, std::move(completion)};

    if (!ImplementerSettings::isAllowedAddress(url)) {
        postToMain([this, target, ticket] {
            finish(target, ticket,
                   platform::Error::make(platform::Error::Kind::Invalid,
                                         "pictures come over https only"));
        });
        return;
    }
    // A remembered failure is reported again without a request, unless the caller asks for a
    // retry, which forgets it.
    if (auto failed = failed_.find(url); failed != failed_.end()) {
        if (!retryFailed) {
            postToMain(
                [this, target, ticket, error = failed->second] { finish(target, ticket, error); });
            return;
        }
        failed_.erase(failed);
    }
    if (auto hit = memoryIndex_.find(url); hit != memoryIndex_.end()) {
        // Splicing moves the entry to the front as the most recently used, and the iterators kept
        // in memoryIndex_ stay valid.
        memory_.splice(memory_.begin(), memory_, hit->second);
        postToMain([this, target, ticket, loaded = hit->second->second] {
            finish(target, ticket, loaded);
        });
        return;
    }
    fromDiskOrNetwork(target, ticket, url);
}

void ImageLoader::fromDiskOrNetwork(const void* target, std::uint64_t ticket,
                                    const std::string& url) {
    auto& codec = platform::current().imageCodec();
    const auto file = diskFileFor(url);
    runOffMain([this, &codec, file, target, ticket, url, alive = std::weak_ptr<int>(alive_)] {
        std::shared_ptr<platform::Image> image;
        if (auto data = platform::readFile(file)) {
            image = codec.imageWithData(*data);
            if (image) {
                std::error_code ec;
                // evictDisk() removes the oldest files by this time, so reading a picture marks it
                // as recently used.
                std::filesystem::last_write_time(file,
                                                 std::filesystem::file_time_type::clock::now(), ec);
            }
        }
        platform::mainRunLoop().post([this, alive, image, file, target, ticket, url] {
            // The worker only carries this along; it is first used here, after the check. A
            // missing or undecodable file leaves the image null and leads to the network.
            if (!alive.lock())
                return;
            if (image) {
                LoadedImage loaded{image, file.string()};
                remember(url, loaded);
                finish(target, ticket, loaded);
            } else {
                fromNetwork(target, ticket, url);
            }
        });
    });
}

void ImageLoader::fromNetwork(const void* target, std::uint64_t ticket, const std::string& url) {
    auto it = pending_.find(target);
    // The target may have been cancelled or reused during the disk read; then no request is made.
    if (it == pending_.end() || it->second.ticket != ticket)
        return;
    platform::HttpRequest request;
    request.url = url;
    request.sizeCap = options_.pictureSizeCap;
    request.followRedirects = true;
    it->second.request = platform::current().httpTransport().start(
        std::move(request),
        [this, target, ticket, url](platform::Result<platform::HttpResponse> r) {
            if (auto p = pending_.find(target); p != pending_.end() && p->second.ticket == ticket)
                p->second.request = 0;
            if (!r.ok()) {
                // Cancelling says nothing about the address, so it is not remembered as a failure.
                if (r.error().kind != platform::Error::Kind::Cancelled)
                    failed_[url] = r.error();
                finish(target, ticket, r.error());
                return;
            }
            if (r->status < 200 || r->status > 299) {
                auto error =
                    platform::Error::make(platform::Error::Kind::Status,
                                          "picture answer " + std::to_string(r->status), r->status);
                failed_[url] = error;
                finish(target, ticket, error);
                return;
            }
            auto& codec = platform::current().imageCodec();
            const auto file = diskFileFor(url);
            // The folder and the bound are copied so that the worker does not read options_, which
            // belongs to the main thread.
            runOffMain([this, &codec, file, body = std::move(r->body), target, ticket, url,
                        folder = options_.diskFolder, bound = options_.diskBytes,
                        alive = std::weak_ptr<int>(alive_)] {
                auto image = codec.imageWithData(body);
                // Only a body that decodes is stored, and as received, not encoded again.
                const bool stored = image && writeThroughTemporaryFile(file, body);
                if (stored)
                    evictDisk(folder, bound);
                platform::mainRunLoop().post(
                    [this, alive, image, stored, file, target, ticket, url] {
                        if (!alive.lock())
                            return;
                        if (!image) {
                            auto error = platform::Error::make(platform::Error::Kind::BadData,
                                                               "picture does not decode");
                            failed_[url] = error;
                            finish(target, ticket, error);
                            return;
                        }
                        LoadedImage loaded{image, stored ? file.string() : std::string()};
                        // A picture that could not be stored is still delivered, with an empty
                        // file name, but is not kept in memory, where later loads would get it
                        // without a file.
                        if (stored)
                            remember(url, loaded);
                        finish(target, ticket, loaded);
                    });
            });
        });
}

void ImageLoader::finish(const void* target, std::uint64_t ticket,
                         platform::Result<LoadedImage> result) {
    auto it = pending_.find(target);
    if (it == pending_.end() || it->second.ticket != ticket)
        return;  // replaced or cancelled
    // The entry is removed before the completion runs, because the completion may start a new load
    // for the same target, whose entry must survive.
    auto completion = std::move(it->second.completion);
    pending_.erase(it);
    if (completion)
        completion(std::move(result));
}

void ImageLoader::remember(const std::string& url, const LoadedImage& loaded) {
    const std::size_t bytes = loaded.image ? loaded.image->rgba().size() : 0;
    // Sizes are of the decoded pixels, not of the file. A picture above the whole bound is turned
    // away, as it would push out all the others and then itself.
    if (bytes > options_.memoryBytes)
        return;
    if (auto old = memoryIndex_.find(url); old != memoryIndex_.end()) {
        memoryBytes_ -= old->second->second.image->rgba().size();
        memory_.erase(old->second);
        memoryIndex_.erase(old);
    }
    memory_.emplace_front(url, loaded);
    memoryIndex_[url] = memory_.begin();
    memoryBytes_ += bytes;
    // The least recently used entries go first: with a bound of 100, adding 30 to 40 and 50 makes
    // 120, and dropping the 40 at the back leaves 80.
    while (memoryBytes_ > options_.memoryBytes && !memory_.empty()) {
        auto& last = memory_.back();
        memoryBytes_ -= last.second.image->rgba().size();
        // The index entry is erased first, since its key is read from the list node that
        // pop_back() destroys.
        memoryIndex_.erase(last.first);
        memory_.pop_back();
    }
}

void ImageLoader::evictDisk(const std::filesystem::path& folder, std::uintmax_t bound) {
    struct Entry {
        std::filesystem::file_time_type time;
        std::uintmax_t size;
        std::filesystem::path path;
    };
    std::vector<Entry> entries;
    std::uintmax_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // Other files in the folder are neither counted nor removed.
        if (!entry.is_regular_file(ec) || entry.path().extension() != ".picture")
            continue;
        const auto size = entry.file_size(ec);
        entries.push_back({entry.last_write_time(ec), size, entry.path()});
        total += size;
    }
    if (total <= bound)
        return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.time < b.time; });
    for (const auto& entry : entries) {
        if (total <= bound)
            break;
        // Only a file really removed lowers the total; if one cannot be removed, the next oldest
        // is tried.
        if (std::filesystem::remove(entry.path, ec))
            total -= entry.size;
    }
}

}  // namespace parvonel
