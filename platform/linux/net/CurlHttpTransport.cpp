/*
 * Runs HTTP requests on one worker thread that drives a curl multi handle, and brings their
 * outcomes back through the run loop. start() records the callbacks in pending_ and queues a
 * transfer; the worker's run() picks it up, begin() configures it, the curl callbacks gather its
 * body and end() posts the result, which deliver() hands to the completion. The two queues and the
 * stop flag are shared under the worker's mutex. pending_ has no lock, so start(), cancel() and
 * the destructor belong on the thread that runs the loop.
 */
#include "platform/linux/CurlHttpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

namespace platform::real {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr const char* kPlainHttpRefused = "Plain http is allowed only to this computer.";

// call_once lets several transports be made, even from different threads, while curl's global
// setup runs a single time.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}

// Rounds up so that a tiny positive limit does not become 0, which curl reads as "use the default"
// or "no limit": 0.0004 s gives 1 ms. Negative values count as 0.
long milliseconds(Seconds s) {
    return static_cast<long>(std::ceil(std::max<Seconds>(0, s) * 1000));
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartDeleter {
    void operator()(char* text) const { curl_free(text); }
};

// Copies the part out of curl's own allocation and frees that; a part that is absent or unreadable
// comes back as an empty string.
std::string urlPart(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text)
        return {};
    std::unique_ptr<char, PartDeleter> owned(text);
    return owned.get();
}

// Plain http may only name this computer as a literal or "localhost"; the
// address finally connected to is checked again before anything is sent.
bool isLoopbackHostText(const std::string& host) {
    // A URL carries an IPv6 literal in brackets, which the address check does without: "[::1]" is
    // tested as "::1".
    if (host == "localhost")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return isLoopbackAddress(host.substr(1, host.size() - 2));
    return isLoopbackAddress(host);
}
}  // namespace

// One transfer as the worker holds it.
struct CurlTransfer {
    HttpRequestId id = 0;
    HttpRequest request;
    // The easy handle refers to this URL object instead of copying it, so it has to live as long
    // as the handle.
    std::unique_ptr<CURLU, UrlDeleter> url;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpResponse response;
    bool headKnown = false;
    bool plainHttp = false;
    // A callback can only make curl abort with a general code. This flag, tooLarge and sinkError
    // keep the real reason for transferError().
    bool addressRefused = false;
    bool tooLarge = false;
    std::optional<Error> sinkError;
    Clock::time_point lastReport{};
    bool reported = false;
    char errorText[CURL_ERROR_SIZE] = {};
    CurlHttpTransport::Worker* worker = nullptr;

    // The handle goes first: this body runs before the members are destroyed, so the URL, the
    // header list and the error buffer still exist while curl lets go of them.
    ~CurlTransfer() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
};

struct CurlHttpTransport::Worker {
    RunLoop& loop;
    // Tells whether the transport still exists. owner is a bare pointer and may be followed only
    // after this has been checked on the run loop.
    std::weak_ptr<int> alive;
    CurlHttpTransport* owner;
    CURLM* multi = nullptr;
    std::mutex mutex;
    std::vector<std::unique_ptr<CurlTransfer>> added;                // under mutex
    std::vector<HttpRequestId> cancelled;                            // under mutex
    bool stopping = false;                                           // under mutex
    std::map<HttpRequestId, std::unique_ptr<CurlTransfer>> running;  // worker thread

    Worker(RunLoop& l, std::weak_ptr<int> a, CurlHttpTransport* o)
        : loop(l), alive(std::move(a)), owner(o), multi(curl_multi_init()) {}
    // Handles leave the multi handle before they are cleaned up, and the multi handle goes last,
    // which is the order curl asks for.
    ~Worker() {
        for (auto& [id, transfer] : running)
            curl_multi_remove_handle(multi, transfer->easy);
        running.clear();
        if (multi)
            curl_multi_cleanup(multi);
    }

    // The check of alive sits inside the posted closure, so a result still queued when the
    // transport is destroyed is dropped instead of reaching a dead owner.
    void post(HttpRequestId id, Result<HttpResponse> result) {
        loop.post([alive = alive, owner = owner, id, result = std::move(result)]() mutable {
            if (!alive.expired())
                owner->deliver(id, std::move(result));
        });
    }

    void postProgress(HttpRequestId id, std::int64_t received, std::int64_t expected) {
        loop.post([alive = alive, owner = owner, id, received, expected] {
            if (!alive.expired())
                owner->report(id, received, expected);
        });
    }

    void run();
    void begin(std::unique_ptr<CurlTransfer> transfer);
    void end(CurlTransfer& transfer, CURLcode code);
};

namespace {

// Reads status, type and length once. onBody() calls it on the first chunk, because the status
// decides where the bytes go; end() calls it for answers that had no body. A length of -1 means
// the server announced none.
void learnHead(CurlTransfer& t) {
    if (t.headKnown)
        return;
    t.headKnown = true;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.response.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        t.response.contentType = type;
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        t.response.contentLength = length;
}

// Body bytes go to the sink, to memory, or, for an error status, to a capped excerpt. Returning
// anything but the chunk's length makes curl abort the transfer, which is how the failing branches
// stop it.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<CurlTransfer*>(user);
    const std::size_t length = size * count;
    learnHead(t);
    HttpResponse& r = t.response;
    r.received += static_cast<std::int64_t>(length);
    const bool success = isSuccess(r.status);
    if (success && t.request.sink) {
        if (auto written = t.request.sink->write({data, length}); !written) {
            t.sinkError = written.error();
            return 0;
        }
    } else if (success) {
        // The cap applies to bodies held in memory, and 0 means no cap. With a cap of 100 and 90
        // bytes held, a chunk of 20 ends the transfer and none of it is added.
        if (t.request.sizeCap > 0 && r.body.size() + length > t.request.sizeCap) {
            t.tooLarge = true;
            return 0;
        }
        r.body.append(data, length);
    } else {
        // With a cap of 100 and 90 bytes held, a chunk of 20 adds 10. The rest is dropped but
        // still counted as taken, so the transfer goes on to report its status. The inner min
        // keeps the unsigned subtraction from wrapping.
        const std::size_t room =
            t.request.errorBodyCap - std::min(t.request.errorBodyCap, r.body.size());
        r.body.append(data, std::min(room, length));
    }
    if (success) {
        const auto now = Clock::now();
        const bool whole = r.contentLength >= 0 && r.received >= r.contentLength;
        // The first chunk and the one that completes a known length are reported at once; those
        // between wait for the interval, which keeps a fast download from flooding the run loop.
        if (!t.reported || whole || now - t.lastReport >= kProgressInterval) {
            t.reported = true;
            t.lastReport = now;
            t.worker->postProgress(t.id, r.received, r.contentLength);
        }
    }
    return length;
}

// Runs once a connection stands, before each request (also after a redirect)
// is sent: plain http goes nowhere but to this computer.
int onConnected(void* user, char* primaryIp, char*, int, int) {
    auto& t = *static_cast<CurlTransfer*>(user);
    char* effective = nullptr;
    curl_easy_getinfo(t.easy, CURLINFO_EFFECTIVE_URL, &effective);
    // Anything not shown to be https counts as plain, including a URL curl cannot name, and a
    // missing peer address counts as not local.
    const bool plain =
        effective == nullptr || std::string_view(effective).rfind("https://", 0) != 0;
    if (plain && !(primaryIp && isLoopbackAddress(primaryIp))) {
        t.addressRefused = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

// The recorded reasons come first, since curl's own code for them would only say that a callback
// aborted. CURLE_FILESIZE_EXCEEDED is the same cap, noticed by curl from the announced length.
Error transferError(const CurlTransfer& t, CURLcode code) {
    if (t.sinkError)
        return *t.sinkError;
    if (t.addressRefused)
        return Error::make(Error::Kind::Invalid, kPlainHttpRefused);
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return Error::make(Error::Kind::TooLarge, "The answer is too large.");
    std::string text = curl_easy_strerror(code);
    if (t.errorText[0] != '\0')
        text += std::string(" (") + t.errorText + ")";
    const auto kind =
        code == CURLE_OPERATION_TIMEDOUT ? Error::Kind::Timeout : Error::Kind::Network;
    return Error::make(kind, text, static_cast<long>(code));
}

}  // namespace

// Checks the request, sets up its handle and gives it to the multi handle. A request that fails on
// the way gets its error posted, and its transfer is freed on return because it was not yet put
// into running.
void CurlHttpTransport::Worker::begin(std::unique_ptr<CurlTransfer> transfer) {
    CurlTransfer& t = *transfer;
    t.worker = this;
    auto refuse = [&](std::string text) {
        post(t.id, Error::make(Error::Kind::Invalid, std::move(text)));
    };
    t.url.reset(curl_url());
    if (!t.url || curl_url_set(t.url.get(), CURLUPART_URL, t.request.url.c_str(),
                               CURLU_PATH_AS_IS) != CURLUE_OK)
        return refuse("The address is not a valid URL.");
    const std::string scheme = urlPart(t.url.get(), CURLUPART_SCHEME);
    if (scheme != "https" && scheme != "http")
        return refuse("Only http and https are used.");
    t.plainHttp = scheme == "http";
    if (t.plainHttp && !isLoopbackHostText(urlPart(t.url.get(), CURLUPART_HOST)))
        return refuse(kPlainHttpRefused);

    t.easy = curl_easy_init();
    if (!t.easy || !multi)
        return post(t.id, Error::make(Error::Kind::Network, "Cannot start a transfer."));
    for (const auto& [name, value] : t.request.headers)
        t.headers = curl_slist_append(t.headers, (name + ": " + value).c_str());
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_CURLU, t.url.get());
    curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    // A null method string leaves curl at its default, GET.
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST,
                     t.request.method == "GET" ? nullptr : t.request.method.c_str());
    // Changing the method's name alone would leave curl waiting for the body that a HEAD answer
    // announces but does not send.
    if (t.request.method == "HEAD")
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // Narrower than the first request's list: a local http address may redirect to https, but not
    // to http again.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.request.followRedirects ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for timeouts, which do not go together with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(t.request.connectTimeout));
    if (t.request.totalDeadline > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(t.request.totalDeadline));
    if (t.request.stallTimeout > 0) {
        // Stalled means slower than 1 byte per second for the whole period. curl counts in whole
        // seconds, so 0.3 becomes 1 and 2.5 becomes 3.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                         std::max(1L, static_cast<long>(std::ceil(t.request.stallTimeout))));
    }
    // Lets curl give up before the body when the announced length is over the cap; onBody() covers
    // answers that announce none.
    if (t.request.sizeCap > 0 && !t.request.sink)
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.request.sizeCap));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "parvonel/1");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onConnected);
    curl_easy_setopt(e, CURLOPT_PREREQDATA, &t);
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    if (curl_multi_add_handle(multi, e) != CURLM_OK)
        return post(t.id, Error::make(Error::Kind::Network, "Cannot start a transfer."));
    // curl holds plain pointers to t. Moving the unique_ptr leaves the object where it is, so they
    // stay valid until the entry is erased.
    running[t.id] = std::move(transfer);
}

// Posts the outcome of a finished transfer and frees it. The id is copied because erasing the
// entry at the end destroys t.
void CurlHttpTransport::Worker::end(CurlTransfer& t, CURLcode code) {
    curl_multi_remove_handle(multi, t.easy);
    const HttpRequestId id = t.id;
    if (code != CURLE_OK) {
        post(id, transferError(t, code));
    } else {
        learnHead(t);
        HttpResponse& r = t.response;
        // A HEAD answer may announce a length without sending a body, so the comparison leaves it
        // out.
        if (r.contentLength >= 0 && r.received != r.contentLength && t.request.method != "HEAD") {
            post(id, Error::make(Error::Kind::Network, "The transfer ended early."));
        } else if (isSuccess(r.status) && t.request.sink) {
            // The sink may flush a large file: here, not on the main thread.
            if (auto finished = t.request.sink->finish(); !finished)
                post(id, finished.error());
            else
                post(id, std::move(r));
        } else {
            post(id, std::move(r));
        }
    }
    running.erase(id);
}

// Each turn takes over the queues under the lock and then works without it, so start() and
// cancel() do not wait for network or sink work.
void CurlHttpTransport::Worker::run() {
    for (;;) {
        std::vector<std::unique_ptr<CurlTransfer>> newTransfers;
        std::vector<HttpRequestId> stop;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                return;
            newTransfers.swap(added);
            stop.swap(cancelled);
        }
        // New transfers begin before cancellations are handled, so a request started and cancelled
        // within one turn is found in running.
        for (auto& t : newTransfers)
            begin(std::move(t));
        for (const HttpRequestId id : stop) {
            if (auto found = running.find(id); found != running.end()) {
                curl_multi_remove_handle(multi, found->second->easy);
                running.erase(found);  // its sink lets go of its file here
            }
            // Posted even when the transfer has already ended: deliver() drops the earlier answer
            // of a cancelled request and waits for this one to complete it.
            post(id, Error::make(Error::Kind::Cancelled, "The request was cancelled."));
        }
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CurlTransfer* t = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
            // The result is passed by value because end() removes the handle, after which the
            // message may no longer be read.
            if (t)
                end(*t, message->data.result);
        }
        // Sleeps until a socket is ready, curl_multi_wakeup() is called or a second passes. A
        // wakeup sent before the poll starts is kept and ends it at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

CurlHttpTransport::CurlHttpTransport(RunLoop& loop) : loop_(loop) {
    // Has to come before the Worker, whose constructor already creates a multi handle.
    initCurlOnce();
    worker_ = std::make_shared<Worker>(loop, alive_, this);
    thread_ = std::thread([worker = worker_] { worker->run(); });
}

CurlHttpTransport::~CurlHttpTransport() {
    // Expiring the token first silences results already posted to the loop. The worker then sees
    // stopping at its next turn and returns; completions of unfinished requests are not called.
    alive_.reset();
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    if (worker_->multi)
        curl_multi_wakeup(worker_->multi);
    thread_.join();
}

HttpRequestId CurlHttpTransport::start(HttpRequest request, Completion completion,
                                       Progress progress) {
    const HttpRequestId id = ++lastId_;
    pending_[id] = {std::move(completion), std::move(progress)};
    auto transfer = std::make_unique<CurlTransfer>();
    transfer->id = id;
    transfer->request = std::move(request);
    {
        std::lock_guard lock(worker_->mutex);
        worker_->added.push_back(std::move(transfer));
    }
    curl_multi_wakeup(worker_->multi);
    return id;
}

void CurlHttpTransport::cancel(HttpRequestId id) {
    // Unknown or already answered ids are ignored. Cancelling twice is harmless to the caller: the
    // second answer finds no pending entry in deliver().
    if (pending_.count(id) == 0)
        return;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->cancelled.push_back(id);
    }
    // The worker answers with the cancellation once the transfer is gone.
    curl_multi_wakeup(worker_->multi);
    pending_.at(id).progress = nullptr;
    pending_.at(id).cancelled = true;
}

void CurlHttpTransport::deliver(HttpRequestId id, Result<HttpResponse> result) {
    auto found = pending_.find(id);
    if (found == pending_.end())
        return;
    // A cancelled request ends with its cancellation, even when its answer
    // was already on the way.
    if (found->second.cancelled && (result || result.error().kind != Error::Kind::Cancelled))
        return;
    // The entry is removed before the call, so the completion may start or cancel other requests
    // without disturbing it, and it cannot run twice.
    Completion completion = std::move(found->second.completion);
    pending_.erase(found);
    if (completion)
        completion(std::move(result));
}

void CurlHttpTransport::report(HttpRequestId id, std::int64_t received, std::int64_t expected) {
    auto found = pending_.find(id);
    if (found != pending_.end() && found->second.progress)
        found->second.progress(received, expected);
}

}  // namespace platform::real
