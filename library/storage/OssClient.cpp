/*
 * Downloads storage objects to files with signed GET requests. getObject() checks the request,
 * signs it, opens a part file and hands the transport a sink that writes the body there on the
 * transport's thread; the part file is committed to the destination only when the body is
 * complete. Failures found before the start are posted to the main run loop, so the completion
 * never runs inside getObject(). running_ holds the requests under way, and each request's stop_
 * links its cancel() to the sink and the transport. Once alive_ is reset, late completions are
 * dropped.
 */
#include "library/storage/OssClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>

#include "library/storage/OssServiceError.h"
#include "library/storage/OssSignature.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace parvonel {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxErrorBody = 64 * 1024;
// Shared by the sink that names part files and by isPartFileName(), which has to recognise them.
constexpr const char* kPartSuffix = ".part";
// Writeback of the part file starts every this many bytes, so that the flush
// before the rename has little left to do.
constexpr std::int64_t kWritebackStep = 8 * 1024 * 1024;

OssError clientError(long code, std::string text, platform::Error::Kind kind) {
    OssError error{kOssClientErrorDomain, code, std::move(text), {}};
    error.kind = kind;
    return error;
}

// The transport's kind is kept beside the storage code. Kinds without a case of their own,
// TooLarge among them, get the network code and still carry their kind.
OssError fromTransport(const platform::Error& error) {
    using Kind = platform::Error::Kind;
    switch (error.kind) {
        case Kind::Cancelled:
            return clientError(kOssErrorCancelled, "The download was cancelled.", error.kind);
        case Kind::File:
            return clientError(kOssErrorFile, error.message, error.kind);
        case Kind::BadData:
            return clientError(kOssErrorBadBody, error.message, error.kind);
        case Kind::Invalid:
            return clientError(kOssErrorInvalidArgument, error.message, error.kind);
        default:
            return clientError(kOssErrorNetwork, "The download failed: " + error.message,
                               error.kind);
    }
}

// Tells hosts that cannot take a bucket name in front: localhost, a bracketed IPv6 address, or
// digits and dots alone. The port must be cut off first, since a ":" would make a numeric host
// look like a name.
bool isAddressHost(const std::string& host) {
    if (host == "localhost" || (!host.empty() && host[0] == '['))
        return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// Streams a success body into the part file, on the transport's thread.
class PartFileSink : public platform::HttpBodySink {
  public:
    explicit PartFileSink(const fs::path& target) : target_(target), part_(target, kPartSuffix) {}

    // Reads errno at the time of the call, so ask straight after construction, before another
    // system call can change it.
    int openError() const { return part_.fd() < 0 ? errno : 0; }
    std::int64_t written() const { return written_; }
    void cancel() { cancelled_ = true; }

    platform::Result<void> write(std::string_view bytes) override {
        // write() may accept only part of the bytes: if it takes 4 of 10, the next round offers
        // the other 6 from offset 4. An interrupted call is repeated.
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(part_.fd(), bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return fileError("Cannot write the downloaded file: ", errno);
            }
            done += static_cast<std::size_t>(n);
        }
        written_ += static_cast<std::int64_t>(bytes.size());
        // SYNC_FILE_RANGE_WRITE starts the writing without waiting for it to end. With chunks of 3
        // MiB the first start comes at 9 MiB and covers 0 to 9, the next at 18 MiB and covers 9 to
        // 18.
        if (written_ - writebackStart_ >= kWritebackStep) {
            ::sync_file_range(part_.fd(), writebackStart_, written_ - writebackStart_,
                              SYNC_FILE_RANGE_WRITE);
            writebackStart_ = written_;
        }
        return {};
    }

    platform::Result<void> finish() override {
        // An empty object counts as a failure and is never committed, so the destination is left
        // alone.
        if (written_ == 0)
            return platform::Error::make(platform::Error::Kind::BadData,
                                         "The downloaded object is empty.");
        // The last look at the flag before the commit: a cancel seen here keeps the part file from
        // becoming the destination.
        if (cancelled_)
            return platform::Error::make(platform::Error::Kind::Cancelled, "cancelled");
        if (const int error = part_.commit(target_); error != 0)
            return fileError("Cannot write the downloaded file: ", error);
        return {};
    }

  private:
    static platform::Error fileError(const char* what, int error) {
        return platform::Error::make(platform::Error::Kind::File,
                                     std::string(what) + std::strerror(error), error);
    }

    fs::path target_;
    platform::TemporaryFile part_;
    std::int64_t written_ = 0;
    std::int64_t writebackStart_ = 0;
    // Atomic because cancel() sets it from the caller's thread while finish() reads it on the
    // transport's.
    std::atomic<bool> cancelled_{false};
};
}  // namespace

void OssGetObjectRequest::cancel() {
    cancelled_ = true;
    // Moved out before the call, because the completion clears stop_ and would otherwise destroy
    // the function while it runs. Before a start there is nothing to stop, and the flag alone
    // makes getObject() fail as cancelled.
    if (auto stop = std::move(stop_))
        stop();
}

OssClient::OssClient(std::string endpoint,
                     std::shared_ptr<OssCredentialProvider> credentialProvider,
                     OssClientConfiguration configuration)
    : endpoint_(std::move(endpoint)),
      credentialProvider_(std::move(credentialProvider)),
      configuration_(configuration) {
    while (!endpoint_.empty() && endpoint_.back() == '/')
        endpoint_.pop_back();
}

OssClient::~OssClient() {
    // Completions are cut off first, so none runs for the requests cancelled here. A request may
    // outlive the client through its other owners; without its stop_, a later cancel() reaches no
    // transport.
    alive_.reset();
    auto running = std::move(running_);
    for (auto& [id, request] : running) {
        request->stop_ = nullptr;
        platform::current().httpTransport().cancel(id);
    }
}

std::string OssClient::objectUrl(const std::string& endpoint, const std::string& bucket,
                                 const std::string& key) {
    std::string scheme = "https";
    std::string rest = endpoint;
    if (const auto at = rest.find("://"); at != std::string::npos) {
        scheme = rest.substr(0, at);
        rest = rest.substr(at + 3);
    }
    // Any path in the endpoint is dropped. rest keeps the port for the address, while host loses
    // it for the test below; a bracketed host is left whole because it has colons of its own.
    rest = rest.substr(0, rest.find('/'));
    std::string host = rest;
    if (host.empty() || host[0] != '[')
        host = host.substr(0, host.find(':'));
    const std::string path = ossRequestPath(key);
    // For bucket "pics", localhost:9000 gives localhost:9000/pics and then the path, while a named
    // host gets "pics." in front of it.
    if (isAddressHost(host))
        return scheme + "://" + rest + "/" + bucket + path;
    return scheme + "://" + bucket + "." + rest + path;
}

// The name becomes part of the host in objectUrl(), so characters such as "/", "@" or "." must not
// get in: they would change where the signed request goes.
bool OssClient::isValidBucketName(const std::string& name) {
    return name.size() >= 3 && name.size() <= 63 &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
}

bool OssClient::hasDotSegment(const std::string& key) {
    std::size_t start = 0;
    // Whole segments are compared, so "a..b" passes while "a/.." is caught at its second segment,
    // from 2 to 4. The "<=" lets the loop also look at the empty segment after a final "/".
    while (start <= key.size()) {
        const std::size_t end = std::min(key.find('/', start), key.size());
        const std::string_view part(key.data() + start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

bool OssClient::isPartFileName(const std::string& name) {
    const std::size_t suffix = std::strlen(kPartSuffix);
    // Needs at least one character between the leading dot and the suffix: ".a.part" matches,
    // ".part" does not.
    return name.size() > suffix + 1 && name[0] == '.' &&
           name.compare(name.size() - suffix, suffix, kPartSuffix) == 0;
}

// Judges by name alone, so the part file of a running download would go too: call it while nothing
// is downloading into the folder. A missing folder ends the loop at once, and a file that cannot
// be removed is passed over. Subfolders are not entered.
void OssClient::removeStalePartFiles(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (isPartFileName(it->path().filename().string()) && it->is_regular_file(fileError))
            fs::remove(it->path(), fileError);
    }
}

std::optional<OssError> OssClient::refusal(const OssGetObjectRequest& request) const {
    using Kind = platform::Error::Kind;
    if (request.bucketName.empty() || request.objectKey.empty() || request.downloadToFile.empty())
        return clientError(kOssErrorInvalidArgument,
                           "The request names no bucket, object or destination.", Kind::Invalid);
    if (!isValidBucketName(request.bucketName))
        return clientError(kOssErrorInvalidArgument,
                           "The bucket name must be 3 to 63 of a-z, 0-9 and \"-\".", Kind::Invalid);
    // front() relies on the check for an empty key above.
    if (hasDotSegment(request.objectKey) || request.objectKey.front() == '/')
        return clientError(kOssErrorInvalidArgument,
                           "The object key has a \".\" or \"..\" folder or starts with \"/\".",
                           Kind::Invalid);
    // An endpoint without a scheme is refused here, although objectUrl() would assume https. One
    // with nothing after its scheme is refused too, since the constructor strips its slashes. "@",
    // "?" or "#" would make the host differ from what the endpoint seems to name.
    const auto scheme = endpoint_.find("://");
    const std::string authority =
        scheme == std::string::npos
            ? ""
            : endpoint_.substr(scheme + 3, endpoint_.find('/', scheme + 3) - scheme - 3);
    if (authority.empty() || authority.find_first_of("@?#") != std::string::npos)
        return clientError(kOssErrorInvalidArgument, "The storage endpoint is not an address.",
                           Kind::Invalid);
    return std::nullopt;
}

void OssClient::getObject(const std::shared_ptr<OssGetObjectRequest>& request,
                          const Completion& completion) {
    platform::RunLoop& loop = platform::mainRunLoop();
    const std::weak_ptr<int> alive = alive_;
    // Failures found here still complete on the run loop, as the transport's do.
    auto failLater = [&loop, alive, completion](OssError error) {
        loop.post([alive, completion, error = std::move(error)] {
            if (!alive.expired() && completion)
                completion(OssGetObjectResult{error, 0, 0});
        });
    };
    if (auto refused = refusal(*request))
        return failLater(std::move(*refused));
    if (request->isCancelled())
        return failLater(
            fromTransport(platform::Error::make(platform::Error::Kind::Cancelled, "cancelled")));

    OssSigningInput signing;
    signing.verb = "GET";
    // The signed date must be the very text sent in the Date header, so it is made once and used
    // for both.
    signing.date = ossHttpDate(static_cast<std::time_t>(std::floor(platform::now())));
    signing.bucket = request->bucketName;
    signing.key = request->objectKey;
    // Without a provider the result is empty and the request fails as unsigned instead of going
    // out without authorization.
    const OssSignResult signature =
        credentialProvider_ ? credentialProvider_->sign(ossStringToSign(signing)) : OssSignResult{};
    if (!signature.authorization)
        return failLater(clientError(kOssErrorSign, "The request could not be signed.",
                                     platform::Error::Kind::Invalid));

    // Opened only after the checks and the signing, so a request refused earlier leaves no part
    // file behind.
    auto sink = std::make_shared<PartFileSink>(request->downloadToFile);
    if (const int error = sink->openError(); error != 0)
        return failLater(clientError(
            kOssErrorFile, std::string("Cannot create the download file: ") + std::strerror(error),
            platform::Error::Kind::File));

    platform::HttpRequest http;
    http.url = objectUrl(endpoint_, request->bucketName, request->objectKey);
    // "identity" asks for the object unencoded, since the sink writes the bytes to the file as
    // they come.
    http.headers = {{"Date", signing.date},
                    {"Authorization", *signature.authorization},
                    {"Accept-Encoding", "identity"}};
    http.connectTimeout = configuration_.connectTimeout;
    http.stallTimeout = configuration_.stallTimeout;
    http.totalDeadline = 0;  // a large video on a slow line may take hours
    http.errorBodyCap = kMaxErrorBody;
    http.sink = sink;
    // What the service may echo in its error document is never shown.
    std::vector<std::string> sent = {signing.date, *signature.authorization,
                                     ossStringToSign(signing)};

    auto& transport = platform::current().httpTransport();
    // Filled when start() returns, so the completion must come later: it finds its entry in
    // running_ by this id, and running_ and stop_ are set only below.
    auto id = std::make_shared<platform::HttpRequestId>(0);
    *id = transport.start(
        std::move(http),
        [this, alive, id, sink, request, completion,
         sent = std::move(sent)](platform::Result<platform::HttpResponse> answer) {
            if (alive.expired())
                return;
            // The request leaves running_ and loses stop_ before the completion, which may then
            // destroy the client or start another download; nothing of the client is used after
            // it.
            running_.erase(*id);
            request->stop_ = nullptr;
            OssGetObjectResult result;
            if (!answer) {
                result.error = fromTransport(answer.error());
            } else {
                result.httpStatus = answer->status;
                result.bytesWritten = sink->written();
                if (answer->status < 200 || answer->status > 299)
                    result.error = ossServiceError(answer->status, answer->body, sent);
            }
            if (completion)
                completion(result);
        },
        [request](std::int64_t received, std::int64_t expected) {
            if (request->downloadProgress && !request->isCancelled())
                request->downloadProgress(received, expected);
        });
    running_[*id] = request;
    // The sink is flagged before the transport is told, so a finish() reached meanwhile on the
    // other thread can still see the cancel and skip the commit.
    request->stop_ = [sink, id, &transport] {
        sink->cancel();
        transport.cancel(*id);
    };
}

}  // namespace parvonel
