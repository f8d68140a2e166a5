#include "library/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/common/ImplementerSettings.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {

// Counts answers handed to the main run loop, so tests can wait for a worker
// without sleeping.
struct AnswerMonitor {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t posted = 0;

    static AnswerMonitor& instance() {
        static AnswerMonitor monitor;
        return monitor;
    }
    void notePosted() {
        {
            std::lock_guard lock(mutex);
            ++posted;
        }
        changed.notify_all();
    }
};

void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isJsonContentType(std::string type) {
    type = type.substr(0, type.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == ' '; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool tooLarge = false;
    const std::atomic<bool>* cancelled = nullptr;
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t.body.size() + n > t.cap) {
        t.tooLarge = true;
        return 0;  // aborts the transfer
    }
    t.body.append(data, n);
    return n;
}

int checkCancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

}  // namespace

struct HttpClient::Request {
    std::atomic<bool> cancelled{false};
    std::thread worker;
    Success success;
    Failure failure;
    bool ok = false;
    HttpResponse response;
    HttpError error;
};

HttpClient::HttpClient(Serializer serializer, std::size_t sizeCap)
    : serializer_(serializer), sizeCap_(sizeCap) {
    initCurlOnce();
}

HttpClient::~HttpClient() {
    for (auto& r : requests_)
        r->cancelled = true;
    for (auto& r : requests_) {
        if (r->worker.joinable())
            r->worker.join();
    }
}

void HttpClient::setTimeouts(long connectSeconds, long stallSeconds) {
    connectTimeout_ = connectSeconds;
    stallTimeout_ = stallSeconds;
}

std::size_t HttpClient::pendingCount() const {
    return requests_.size();
}

void HttpClient::finish(const std::shared_ptr<Request>& request) {
    // Main thread; the client may be destroyed by the callbacks.
    if (request->worker.joinable())
        request->worker.join();
    requests_.erase(std::remove(requests_.begin(), requests_.end(), request), requests_.end());
    if (request->ok) {
        if (request->success)
            request->success(request->response);
    } else if (request->failure) {
        request->failure(request->error);
    }
}

void HttpClient::get(const std::string& url, Success success, Failure failure) {
    auto request = std::make_shared<Request>();
    request->success = std::move(success);
    request->failure = std::move(failure);
    requests_.push_back(request);
    platform::RunLoop& loop = platform::mainRunLoop();
    auto deliver = [this, request, &loop] {
        loop.post([this, request] {
            if (!request->cancelled)  // else the client is gone
                finish(request);
        });
        AnswerMonitor::instance().notePosted();
    };

    if (!ImplementerSettings::isAllowedAddress(url)) {
        request->error = {0, "address not allowed: " + url};
        deliver();
        return;
    }

    request->worker = std::thread([request, deliver, url, serializer = serializer_, cap = sizeCap_,
                                   connect = connectTimeout_, stall = stallTimeout_] {
        Transfer transfer;
        transfer.cap = cap;
        transfer.cancelled = &request->cancelled;
        std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
        char errorText[CURL_ERROR_SIZE] = {};
        CURLcode code = CURLE_FAILED_INIT;
        if (curl) {
            CURL* c = curl.get();
            curl_easy_setopt(c, CURLOPT_URL, url.c_str());
            curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
            curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
            curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stall);
            curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
            curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
            curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
            curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, checkCancelled);
            curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
            curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
            code = curl_easy_perform(c);
        }
        if (request->cancelled)
            return;

        long status = 0;
        const char* type = nullptr;
        if (curl) {
            curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
            curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type);
        }
        HttpResponse& r = request->response;
        r.status = status;
        r.contentType = type ? type : "";
        if (code != CURLE_OK) {
            request->error = {
                status, transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED
                            ? std::string("answer too large")
                            : std::string(errorText[0] ? errorText : curl_easy_strerror(code))};
        } else if (status < 200 || status > 299) {
            request->error = {status, "status " + std::to_string(status)};
        } else if (serializer == Serializer::JSON && !isJsonContentType(r.contentType)) {
            request->error = {status, "unacceptable content type " + r.contentType};
        } else {
            r.body = std::move(transfer.body);
            request->ok = true;
            if (serializer == Serializer::JSON) {
                r.json = nlohmann::json::parse(r.body, nullptr, false);
                if (r.json.is_discarded()) {
                    request->ok = false;
                    request->error = {status, "body is not JSON"};
                }
            }
        }
        deliver();
    });
}

std::uint64_t HttpClient::postedAnswerCount() {
    auto& m = AnswerMonitor::instance();
    std::lock_guard lock(m.mutex);
    return m.posted;
}

bool HttpClient::waitForPostedAnswerAfter(std::uint64_t seen, double timeoutSeconds) {
    auto& m = AnswerMonitor::instance();
    std::unique_lock lock(m.mutex);
    return m.changed.wait_for(lock, std::chrono::duration<double>(timeoutSeconds),
                              [&] { return m.posted > seen; });
}

}  // namespace parvonel
