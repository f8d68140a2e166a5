#include "library/storage/OssClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "core/common/ImplementerSettings.h"
#include "library/storage/OssSignature.h"
#include "platform/Files.h"

namespace parvonel {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxErrorBody = 64 * 1024;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr const char* kPartSuffix = ".part";
// Writeback of the part file starts every this many bytes, so that the flush
// before the rename has little left to do.
constexpr std::int64_t kWritebackStep = 8 * 1024 * 1024;

OssError clientError(long code, std::string text) {
    return OssError{kOssClientErrorDomain, code, std::move(text), {}};
}

std::string xmlUnescape(std::string text) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos;) {
            text.replace(at, std::strlen(entity), plain);
            at += std::strlen(plain);
        }
    }
    return text;
}

std::string xmlElement(const std::string& document, const std::string& name) {
    const std::string open = "<" + name + ">";
    const auto start = document.find(open);
    if (start == std::string::npos)
        return {};
    const auto end = document.find("</" + name + ">", start);
    if (end == std::string::npos)
        return {};
    return xmlUnescape(document.substr(start + open.size(), end - start - open.size()));
}

// Only the service's code and message are kept: its error document may echo
// the string to sign, the signature and the key id.
OssError serviceError(long status, const std::string& body) {
    const std::string code = xmlElement(body, "Code");
    const std::string message = xmlElement(body, "Message");
    if (code.empty())
        return OssError{
            kOssServerErrorDomain,
            status,
            "The storage service answered with HTTP status " + std::to_string(status) + ".",
            {}};
    OssError error{kOssServerErrorDomain, status, code + ": " + message, {{"Code", code}}};
    if (!message.empty())
        error.userInfo["Message"] = message;
    return error;
}

bool isAddressHost(const std::string& host) {
    if (host == "localhost" || (!host.empty() && host[0] == '['))
        return true;
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

struct Transfer {
    OssGetObjectRequest& request;
    CURL* easy;
    int fd;
    long status = 0;
    bool statusKnown = false;
    std::int64_t expected = -1;
    std::int64_t written = 0;
    std::int64_t writebackStart = 0;
    int writeErrno = 0;
    std::string errorBody;
    std::chrono::steady_clock::time_point lastReport{};
    std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
    bool reported = false;

    void learnStatus() {
        if (statusKnown)
            return;
        statusKnown = true;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
            expected = length;
    }

    void report() {
        const auto now = std::chrono::steady_clock::now();
        const bool whole = expected >= 0 && written >= expected;
        if (!request.downloadProgress ||
            (reported && !whole && now - lastReport < kProgressInterval))
            return;
        reported = true;
        lastReport = now;
        request.downloadProgress(written, expected);
    }
};

std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (t.request.isCancelled())
        return 0;
    t.learnStatus();
    if (t.status < 200 || t.status > 299) {
        t.errorBody.append(
            data, std::min(length, kMaxErrorBody - std::min(kMaxErrorBody, t.errorBody.size())));
        return length;
    }
    for (std::size_t done = 0; done < length;) {
        const ssize_t n = ::write(t.fd, data + done, length - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            t.writeErrno = errno;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    t.written += static_cast<std::int64_t>(length);
    if (t.written - t.writebackStart >= kWritebackStep) {
        ::sync_file_range(t.fd, t.writebackStart, t.written - t.writebackStart,
                          SYNC_FILE_RANGE_WRITE);
        t.writebackStart = t.written;
    }
    t.lastByte = std::chrono::steady_clock::now();
    t.report();
    return length;
}

int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->request.isCancelled() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
}  // namespace

struct OssClient::Running {
    std::shared_ptr<OssGetObjectRequest> request;
    std::thread thread;
    std::atomic<bool> done{false};
};

OssClient::OssClient(std::string endpoint,
                     std::shared_ptr<OssCredentialProvider> credentialProvider,
                     OssClientConfiguration configuration)
    : endpoint_(std::move(endpoint)),
      credentialProvider_(std::move(credentialProvider)),
      configuration_(configuration) {
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)curlReady;
    while (!endpoint_.empty() && endpoint_.back() == '/')
        endpoint_.pop_back();
}

OssClient::~OssClient() {
    std::list<std::shared_ptr<Running>> running;
    {
        std::lock_guard lock(mutex_);
        running.swap(running_);
    }
    for (auto& r : running)
        r->request->cancel();
    for (auto& r : running) {
        if (r->thread.joinable())
            r->thread.join();
    }
}

void OssClient::reapFinished() {
    std::list<std::shared_ptr<Running>> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = running_.begin(); it != running_.end();) {
            if ((*it)->done) {
                finished.push_back(*it);
                it = running_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& r : finished)
        r->thread.join();
}

void OssClient::getObject(std::shared_ptr<OssGetObjectRequest> request, Completion completion) {
    reapFinished();
    auto running = std::make_shared<Running>();
    running->request = std::move(request);
    std::lock_guard lock(mutex_);
    running_.push_back(running);
    // The thread only touches its own entry, which the list keeps alive.
    Running* self = running.get();
    self->thread = std::thread([this, self, completion = std::move(completion)] {
        const OssGetObjectResult result = run(*self->request);
        if (completion)
            completion(result);
        self->done = true;
    });
}

std::string OssClient::objectUrl(const std::string& endpoint, const std::string& bucket,
                                 const std::string& key) {
    std::string scheme = "https";
    std::string rest = endpoint;
    if (const auto at = rest.find("://"); at != std::string::npos) {
        scheme = rest.substr(0, at);
        rest = rest.substr(at + 3);
    }
    rest = rest.substr(0, rest.find('/'));
    std::string host = rest;
    if (host.empty() || host[0] != '[')
        host = host.substr(0, host.find(':'));
    const std::string path = ossRequestPath(key);
    if (isAddressHost(host))
        return scheme + "://" + rest + "/" + bucket + path;
    return scheme + "://" + bucket + "." + rest + path;
}

bool OssClient::isPartFileName(const std::string& name) {
    const std::size_t suffix = std::strlen(kPartSuffix);
    return name.size() > suffix + 1 && name[0] == '.' &&
           name.compare(name.size() - suffix, suffix, kPartSuffix) == 0;
}

void OssClient::removeStalePartFiles(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (isPartFileName(it->path().filename().string()) && it->is_regular_file(fileError))
            fs::remove(it->path(), fileError);
    }
}

OssGetObjectResult OssClient::run(OssGetObjectRequest& request) const {
    OssGetObjectResult result;
    auto fail = [&result](OssError error) {
        result.error = std::move(error);
        return result;
    };
    if (request.bucketName.empty() || request.objectKey.empty() || request.downloadToFile.empty())
        return fail(clientError(kOssErrorInvalidArgument,
                                "The request names no bucket, object or destination."));
    if (!ImplementerSettings::isAllowedAddress(endpoint_))
        return fail(clientError(kOssErrorInvalidArgument,
                                "The storage endpoint must use https (plain http only to this "
                                "computer)."));
    if (request.isCancelled())
        return fail(clientError(kOssErrorCancelled, "The download was cancelled."));

    OssSigningInput signing;
    signing.verb = "GET";
    signing.date = ossHttpDate(std::time(nullptr));
    signing.bucket = request.bucketName;
    signing.key = request.objectKey;
    const OssSignResult signature =
        credentialProvider_ ? credentialProvider_->sign(ossStringToSign(signing)) : OssSignResult{};
    if (!signature.authorization)
        return fail(clientError(kOssErrorSign, "The request could not be signed."));

    platform::TemporaryFile part(request.downloadToFile, kPartSuffix);
    if (part.fd() < 0)
        return fail(clientError(kOssErrorFile, std::string("Cannot create the download file: ") +
                                                   std::strerror(errno)));

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        return fail(clientError(kOssErrorNetwork, "Cannot start a transfer."));
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& line :
         {"Date: " + signing.date, "Authorization: " + *signature.authorization,
          std::string("Accept-Encoding: identity")}) {
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }

    Transfer transfer{request, easy.get(), part.fd()};
    char errorText[CURL_ERROR_SIZE] = {};
    const std::string url = objectUrl(endpoint_, request.bucketName, request.objectKey);
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, configuration_.verifyPeer ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, configuration_.verifyPeer ? 2L : 0L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(configuration_.connectTimeout * 1000));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "parvonel-oss/1");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onTransferInfo);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    // The multi interface lets a cancel or a stall end the transfer within 50 ms.
    curl_multi_add_handle(multi.get(), e);
    CURLcode code = CURLE_OK;
    bool stalled = false;
    const auto stallLimit = std::chrono::duration<double>(configuration_.stallTimeout);
    for (int running = 1; running > 0;) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running > 0 && !request.isCancelled())
            curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
        if (request.isCancelled())
            break;
        if (running > 0 && std::chrono::steady_clock::now() - transfer.lastByte > stallLimit) {
            stalled = true;
            break;
        }
    }
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &pending)) {
        if (message->msg == CURLMSG_DONE)
            code = message->data.result;
    }
    curl_multi_remove_handle(multi.get(), e);

    if (request.isCancelled())
        return fail(clientError(kOssErrorCancelled, "The download was cancelled."));
    if (stalled)
        return fail(clientError(kOssErrorNetwork, "The download stalled: nothing more arrived."));
    if (transfer.writeErrno != 0)
        return fail(clientError(kOssErrorFile, std::string("Cannot write the downloaded file: ") +
                                                   std::strerror(transfer.writeErrno)));
    if (code != CURLE_OK) {
        std::string text = std::string("The download failed: ") + curl_easy_strerror(code);
        if (errorText[0] != '\0')
            text += std::string(" (") + errorText + ")";
        return fail(clientError(kOssErrorNetwork, text + "."));
    }
    transfer.learnStatus();
    result.httpStatus = transfer.status;
    result.bytesWritten = transfer.written;
    if (transfer.status < 200 || transfer.status > 299)
        return fail(serviceError(transfer.status, transfer.errorBody));
    if (transfer.expected >= 0 && transfer.written != transfer.expected)
        return fail(clientError(kOssErrorBadBody,
                                "The download ended after " + std::to_string(transfer.written) +
                                    " of " + std::to_string(transfer.expected) + " bytes."));
    if (transfer.written == 0)
        return fail(clientError(kOssErrorBadBody, "The downloaded object is empty."));
    if (request.isCancelled())
        return fail(clientError(kOssErrorCancelled, "The download was cancelled."));
    if (const int error = part.commit(request.downloadToFile); error != 0)
        return fail(clientError(kOssErrorFile, std::string("Cannot write the downloaded file: ") +
                                                   std::strerror(error)));
    return result;
}

}  // namespace parvonel
