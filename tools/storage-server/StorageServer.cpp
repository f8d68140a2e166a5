/*
 * Serves files from bucket folders over HTTP on the loopback address, answering in the manner of
 * an object storage service. start() binds the port and runs the library's accept loop on its own
 * thread; each request then passes through handle() to serve(), which finds bucket and key, checks
 * the signature, applies a fault set for the key and hands the file to a FileProvider that streams
 * it. Errors go out as XML through sendError(). Requests run on several pool threads, so the
 * faults sit behind a mutex, and stop() raises a flag that waiting bodies poll before it joins the
 * thread.
 */
#include "tools/storage-server/StorageServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

#include "library/storage/OssSignature.h"

namespace parvonel::tools {

namespace fs = std::filesystem;

namespace {
// Seconds a request's date may differ from this machine's clock, in either direction.
constexpr std::time_t kAllowedSkew = 15 * 60;
constexpr std::size_t kChunk = 256 * 1024;
// Bounds how long a stalled body can hold its pool thread when the client neither leaves nor the
// server stops.
constexpr auto kLongestStall = std::chrono::seconds(120);
constexpr std::size_t kThreads = 96;
constexpr int kBacklog = 256;

// Works in one pass over the input, so the ampersands it writes are not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c".
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Decides how the bucket is given: for an address, localhost or a missing host it is the first
// part of the path, otherwise the first label of the host name.
bool isAddressHost(const std::string& host) {
    return host == "localhost" || host.empty() ||
           host.find_first_not_of("0123456789.") == std::string::npos;
}

// Goes by the extension of the file that is sent, so a pool file brings its own type. The match is
// case-sensitive, and unknown extensions count as plain bytes.
std::string contentTypeFor(const fs::path& file) {
    static const std::map<std::string, std::string> kTypes = {{".mp4", "video/mp4"},
                                                              {".mov", "video/quicktime"},
                                                              {".mpg", "video/mpeg"},
                                                              {".jpeg", "image/jpeg"},
                                                              {".jpg", "image/jpeg"},
                                                              {".json", "application/json"},
                                                              {".zqt", "application/octet-stream"}};
    const auto it = kTypes.find(file.extension().string());
    return it == kTypes.end() ? "application/octet-stream" : it->second;
}

// A key is a relative path that stays inside its bucket's folder.
bool isSafeKey(const std::string& key) {
    // A leading slash matters because joining an absolute path to a folder drops the folder. A
    // zero byte would end the path early when it is opened as a C string.
    if (key.empty() || key.front() == '/' || key.find('\0') != std::string::npos)
        return false;
    // Compares whole path parts, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : fs::path(key)) {
        if (part == "..")
            return false;
    }
    return true;
}

// The first range of a "bytes=" header; nullopt when there is none; start
// beyond the end when it cannot be satisfied.
std::optional<std::pair<std::int64_t, std::int64_t>> firstRange(const std::string& header,
                                                                std::int64_t size) {
    if (header.rfind("bytes=", 0) != 0)
        return std::nullopt;
    // Keeps only the text before the first comma: in "bytes=0-9,20-29" the comma is at 9, so three
    // characters, "0-9", remain. Without a comma the length is huge and the rest of the header is
    // taken.
    const std::string spec = header.substr(6, header.find(',') - 6);
    const auto dash = spec.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    try {
        // "-500" means the last 500 bytes: 1500 to 1999 of a file of 2000. A suffix longer than
        // the file starts at 0, and "-0" starts at the size, which serve() answers with 416.
        if (a.empty()) {
            const auto suffix = static_cast<std::int64_t>(std::stoll(b));
            return std::make_pair(std::max<std::int64_t>(0, size - suffix), size - 1);
        }
        const auto start = static_cast<std::int64_t>(std::stoll(a));
        // An open end, or one past the file, becomes the last byte.
        const std::int64_t end =
            b.empty() ? size - 1 : std::min(static_cast<std::int64_t>(std::stoll(b)), size - 1);
        return std::make_pair(start, end);
    } catch (const std::exception&) {
        // std::stoll throws on text without digits and on numbers too large; such a header counts
        // as no range.
        return std::nullopt;
    }
}

// Streams [offset, offset + length) of a file; sends at most `limit` bytes of
// the file in all, then fails (a cut-off body), or stalls when asked.
struct FileProvider {
    // Shared because the library keeps the provider in a copyable function object; the descriptor
    // closes with the last copy.
    std::shared_ptr<int> fd;
    // A position in the file, not a count from the requested offset: a range that starts at or
    // after it sends nothing.
    std::int64_t limit;
    bool stall;
    // Points into the server, which therefore has to outlive its running responses.
    const std::atomic<bool>* stopping;
    // Zero or less switches pacing off.
    std::int64_t bytesPerSecond;

    // Sends the whole asked length in one call. Returning false makes the library break the
    // response off, which the client sees as a body shorter than announced.
    bool operator()(std::size_t offset, std::size_t length, httplib::DataSink& sink) const {
        // Paced bodies go out in twentieths of a second.
        const std::size_t chunk =
            bytesPerSecond > 0
                ? std::max<std::size_t>(1024, static_cast<std::size_t>(bytesPerSecond / 20))
                : kChunk;
        // Large enough for each read below, which is limited by both the remaining length and the
        // chunk. At 1,000,000 bytes a second the chunk is 50,000 bytes; it does not fall below
        // 1024.
        std::vector<char> buffer(std::min(length, chunk));
        const auto started = std::chrono::steady_clock::now();
        const auto end = static_cast<std::int64_t>(offset + length);
        for (auto at = static_cast<std::int64_t>(offset); at < end;) {
            if (at >= limit) {
                // Holds the connection open without sending. The short sleeps let a departed
                // client or a stopping server end the wait early.
                if (stall) {
                    const auto until = std::chrono::steady_clock::now() + kLongestStall;
                    while (!*stopping && sink.is_writable() &&
                           std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                return false;
            }
            // Each chunk is due at a time reckoned from the start, so late wake-ups do not add up.
            // At 100,000 bytes a second the first 5,000 go out at once and the next are due after
            // 50 ms.
            if (bytesPerSecond > 0) {
                const auto due =
                    started + std::chrono::microseconds((at - static_cast<std::int64_t>(offset)) *
                                                        1000000 / bytesPerSecond);
                while (!*stopping && std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>({end - at, limit - at, static_cast<std::int64_t>(chunk)}));
            // Reads at an explicit position, so no file offset is shared. A short read is fine, as
            // the loop moves on by what was read; zero or an error ends the body.
            const ssize_t n = ::pread(*fd, buffer.data(), want, at);
            if (n <= 0)
                return false;
            if (!sink.write(buffer.data(), static_cast<std::size_t>(n)))
                return false;
            at += n;
        }
        return true;
    }
};
}  // namespace

// An unknown name gives nullopt, which callers can tell from "none", the valid name for no fault.
std::optional<StorageFault> storageFaultNamed(const std::string& name) {
    static const std::map<std::string, StorageFault> kNames = {
        {"none", StorageFault::None},         {"404", StorageFault::NotFound},
        {"500", StorageFault::InternalError}, {"cut", StorageFault::CutOff},
        {"stall", StorageFault::Stall},       {"wrong-length", StorageFault::WrongLength},
        {"empty", StorageFault::Empty}};
    const auto it = kNames.find(name);
    if (it == kNames.end())
        return std::nullopt;
    return it->second;
}

// The argument is moved away first, so the later members read options_ instead; it must stay
// declared ahead of them in the class, as that order decides the initialisation.
StorageServer::StorageServer(StorageServerOptions options)
    : options_(std::move(options)),
      standIns_(options_.standIns.empty() ? StandInObjects{}
                                          : StandInObjects::load(options_.standIns)),
      publicRead_(options_.publicRead) {}

// Destroying a thread object that is still joinable ends the program, so the server is stopped
// first.
StorageServer::~StorageServer() {
    stop();
}

bool StorageServer::start() {
    // Starting a running server changes nothing and counts as success.
    if (server_)
        return true;
    server_ = std::make_unique<httplib::Server>();
    // Runs on the pool's threads, several at a time, so state it touches has to allow for that.
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    // The library sends HEAD requests to the GET handlers too.
    server_->Get(".*", handler);
    server_->set_keep_alive_timeout(5);
    // Headers and body go out in separate writes: without this, each answer
    // waits for the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    // A connection kept alive holds its thread: a gallery asks for 40
    // pictures at once, and with fewer threads the rest wait for the
    // keep-alive timeouts.
    server_->new_task_queue = [] {
        return new httplib::ThreadPool(kThreads);
    };  // the library owns it
    // The library listens with a backlog of 5, which drops the connections
    // of a gallery asking for 40 pictures at once (the clients retry a second
    // later, then two, four...): its socket listens again with room for them.
    int listening = -1;
    // Setting this callback replaces the library's default one, hence the explicit call to it. The
    // library runs it while binding, when the local variable still exists, and that is how the
    // descriptor gets out.
    server_->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    // A fixed port fails when it is taken; otherwise the system picks a free one, and port_ keeps
    // it for endpoint().
    if (options_.port > 0) {
        if (!server_->bind_to_port("127.0.0.1", options_.port)) {
            server_.reset();
            return false;
        }
        port_ = options_.port;
    } else {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) {
            server_.reset();
            return false;
        }
    }
    // Stays -1 if the callback was not run, and the library's own backlog then remains.
    if (listening >= 0)
        ::listen(listening, kBacklog);
    // listen_after_bind() blocks until the server is stopped, so it needs its own thread.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() that comes before the accept loop runs would be lost, and the
    // join in stop() would then wait for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_->is_running()) {
        // Giving up goes through stop(), which also clears server_, so start() does not take the
        // failed server for a running one.
        if (std::chrono::steady_clock::now() > deadline) {
            stop();
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

void StorageServer::stop() {
    if (!server_)
        return;
    // Raised before the join: a stalled or paced body polls this flag and would otherwise keep its
    // thread, and so the join, waiting.
    stopping_ = true;
    server_->stop();
    if (thread_.joinable())
        thread_.join();
    // Destroyed only after the join, because the thread runs inside this object.
    server_.reset();
}

std::string StorageServer::endpoint() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// A fault stays until it is replaced or set to None, and it applies to each request for the key,
// not just the next.
void StorageServer::setFault(const std::string& key, StorageFault fault) {
    std::lock_guard lock(faultMutex_);
    if (fault == StorageFault::None)
        faults_.erase(key);
    else
        faults_[key] = fault;
}

StorageFault StorageServer::faultFor(const std::string& key) {
    std::lock_guard lock(faultMutex_);
    const auto it = faults_.find(key);
    return it == faults_.end() ? StorageFault::None : it->second;
}

void StorageServer::sendError(httplib::Response& response, int status, const std::string& code,
                              const std::string& message, const std::string& bucket,
                              const std::map<std::string, std::string>& extra) {
    // The id has 24 characters as long as both numbers fit their padding, 2 and then 10 and 12 hex
    // digits, so 32 bytes leave room for the terminator.
    char requestId[32];
    std::snprintf(requestId, sizeof requestId, "5C%010X%012lX", ++requestSerial_,
                  static_cast<unsigned long>(std::time(nullptr)));
    std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Code>" +
                       xmlEscape(code) + "</Code>\n  <Message>" + xmlEscape(message) +
                       "</Message>\n  <RequestId>" + requestId + "</RequestId>\n  <HostId>" +
                       xmlEscape(bucket) + ".127.0.0.1</HostId>\n";
    // Only the values are escaped; the names become element names as they are and must be valid
    // XML.
    for (const auto& [name, value] : extra)
        body += "  <" + name + ">" + xmlEscape(value) + "</" + name + ">\n";
    body += "</Error>\n";
    // Counts the refusals by authorized(), not missing keys or malformed headers.
    if (status == 403)
        ++refusedCount_;
    response.status = status;
    response.set_header("x-oss-request-id", requestId);
    response.set_content(body, "application/xml");
}

// On false the error response is already filled in, so the caller only has to return.
bool StorageServer::authorized(const httplib::Request& request, const std::string& bucket,
                               const std::string& key, httplib::Response& response) {
    const std::string authorization = request.get_header_value("Authorization");
    // Public reading covers only requests without a signature; one that carries a signature is
    // checked in full even then.
    if (authorization.empty()) {
        if (publicRead_)
            return true;
        sendError(response, 403, "AccessDenied",
                  "You have no right to access this object because of bucket acl.", bucket);
        return false;
    }
    // The signature is Base64 and has no colon, so the last one ends the id: in "OSS abc:XYZ=" it
    // is at 7, and three characters from 4 give "abc".
    const auto colon = authorization.rfind(':');
    if (authorization.rfind("OSS ", 0) != 0 || colon == std::string::npos || colon < 4) {
        sendError(response, 400, "InvalidArgument", "Authorization header is invalid.", bucket);
        return false;
    }
    const std::string id = authorization.substr(4, colon - 4);
    const std::string provided = authorization.substr(colon + 1);
    // Without a configured key pair no id can match.
    if (!options_.keyPair || id != options_.keyPair->accessKeyId) {
        sendError(response, 403, "InvalidAccessKeyId",
                  "The OSS Access Key Id you provided does not exist in our records.", bucket,
                  {{"OSSAccessKeyId", id}});
        return false;
    }

    // Rebuilds the client's signing input from the request as received; a field left out here
    // makes correct signatures fail.
    OssSigningInput input;
    input.verb = request.method;
    input.contentMd5 = request.get_header_value("Content-MD5");
    input.contentType = request.get_header_value("Content-Type");
    input.date = request.get_header_value("Date");
    for (const auto& [name, value] : request.headers)
        input.headers[name] = value;
    input.bucket = bucket;
    input.key = key;
    // Other query parameters are not part of the signed text, so including them would break the
    // match.
    for (const auto& [name, value] : request.params) {
        if (ossIsSignedSubresource(name))
            input.subresources[name] = value;
    }
    const std::string dateLine =
        request.has_header("x-oss-date") ? request.get_header_value("x-oss-date") : input.date;
    const std::time_t date = ossParseHttpDate(dateLine);
    const std::time_t now = std::time(nullptr);
    // A negative date means the header could not be parsed, and it is refused like a wrong clock.
    // A difference of exactly 15 minutes still passes.
    if (date < 0 || date > now + kAllowedSkew || date < now - kAllowedSkew) {
        sendError(response, 403, "RequestTimeTooSkewed",
                  "The difference between the request time and the current time is too large.",
                  bucket);
        return false;
    }
    const std::string stringToSign = ossStringToSign(input);
    if (ossHmacSha1Base64(options_.keyPair->accessKeySecret, stringToSign) != provided) {
        // The service echoes what it signed, which a client must not show.
        sendError(response, 403, "SignatureDoesNotMatch",
                  "The request signature we calculated does not match the signature you "
                  "provided. Check your key and signing method.",
                  bucket,
                  {{"OSSAccessKeyId", id},
                   {"SignatureProvided", provided},
                   {"StringToSign", stringToSign}});
        return false;
    }
    return true;
}

// Wraps serve() so that the clean-up of ranges below runs whichever of its many returns was taken.
void StorageServer::handle(const httplib::Request& request, httplib::Response& response) {
    ++requestCount_;
    serve(request, response);
    // The library would cut error documents and empty bodies to the asked
    // range: only object bodies (given by a provider) are ranged. The request
    // is the library's own mutable object.
    if (!response.content_provider_)
        const_cast<httplib::Request&>(request).ranges.clear();
}

void StorageServer::serve(const httplib::Request& request, httplib::Response& response) {
    std::string host = request.get_header_value("Host");
    // Drops the port; without a colon the whole host is kept.
    host = host.substr(0, host.find(':'));
    std::string bucket, key;
    const std::string& path = request.path;
    if (isAddressHost(host)) {
        // Searches from 1 to skip the leading slash: in "/demo/a/b.mp4" the next one is at 5,
        // giving bucket "demo" and key "a/b.mp4".
        const auto slash = path.find('/', 1);
        bucket = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
        key = slash == std::string::npos ? "" : path.substr(slash + 1);
    } else {
        bucket = host.substr(0, host.find('.'));
        key = path.empty() ? "" : path.substr(1);
    }
    // Comes before the lookups, so a refused request does not learn whether the bucket or key
    // exists.
    if (!authorized(request, bucket, key, response))
        return;

    // The overloads with an error code report file system trouble here instead of throwing.
    std::error_code ec;
    const fs::path bucketFolder = options_.root / bucket;
    if (bucket.empty() || bucket.find("..") != std::string::npos ||
        !fs::is_directory(bucketFolder, ec)) {
        sendError(response, 404, "NoSuchBucket", "The specified bucket does not exist.", bucket);
        return;
    }
    fs::path file = bucketFolder / key;
    // Faults are stored by key alone, so one applies to that key in each bucket.
    const StorageFault fault = faultFor(key);
    // A real file in the bucket wins; the pool is asked only when there is none.
    if (isSafeKey(key) && !fs::is_regular_file(file, ec)) {
        if (auto standIn = standIns_.fileFor(key))
            file = *standIn;
    }
    // Checks the file again because it may now be a pool file. The key test comes first, so a
    // refused key is not looked up on disk.
    if (!isSafeKey(key) || !fs::is_regular_file(file, ec) || fault == StorageFault::NotFound) {
        sendError(response, 404, "NoSuchKey", "The specified key does not exist.", bucket);
        return;
    }
    if (fault == StorageFault::InternalError) {
        sendError(response, 500, "InternalError",
                  "We encountered an internal error. Please try again.", bucket);
        return;
    }
    const auto size = static_cast<std::int64_t>(fs::file_size(file, ec));
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // The size may fail although the open succeeded, hence the close here; the shared pointer that
    // owns the descriptor does not exist yet.
    if (ec || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        sendError(response, 500, "InternalError", "The object cannot be read.", bucket);
        return;
    }
    // From here on the descriptor is closed on each way out, including the early returns below.
    auto shared = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    const std::string type = contentTypeFor(file);
    // Truly empty files leave here too, before the range check, which would refuse any range it
    // can parse against a size of 0.
    if (fault == StorageFault::Empty || size == 0) {
        response.set_header("x-oss-request-id", std::to_string(++requestSerial_));
        response.set_content("", type);
        return;
    }
    // Only decides whether to answer 416; cutting the body to the range is left to the library.
    if (const auto range = firstRange(request.get_header_value("Range"), size);
        range && (range->first >= size || range->first > range->second)) {
        sendError(response, 416, "InvalidRange", "The requested range cannot be satisfied.",
                  bucket);
        return;
    }
    // The faults work by letting the bytes sent and the length announced disagree. For 1000 bytes,
    // a cut or stalled body stops at 500 with 1000 announced, and a wrong length announces 1001
    // with 1000 to send. A stall comes after 64 KiB at the latest.
    std::int64_t limit = size;
    std::size_t announced = static_cast<std::size_t>(size);
    if (fault == StorageFault::CutOff)
        limit = size / 2;
    else if (fault == StorageFault::Stall)
        limit = std::min<std::int64_t>(size / 2, 64 * 1024);
    else if (fault == StorageFault::WrongLength)
        announced += 1;
    response.set_header("Accept-Ranges", "bytes");
    response.set_header("x-oss-request-id", std::to_string(++requestSerial_));
    response.set_header("x-oss-object-type", "Normal");
    // The provider runs after this method has returned; its copy of the shared pointer keeps the
    // file open until then.
    response.set_content_provider(announced, type,
                                  FileProvider{shared, limit, fault == StorageFault::Stall,
                                               &stopping_, options_.bytesPerSecond});
}

}  // namespace parvonel::tools
