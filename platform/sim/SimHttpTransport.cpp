/*
 * Answers HTTP requests from prepared answers on a virtual clock, without a network. start records
 * the request, picks its answer and files a Transfer under a new id; step then delivers the head
 * and one chunk per scheduled turn until complete or fail ends it. Both remove the Transfer before
 * they call its completion, so a request ends only once. Work goes through schedule, which drops
 * it when the transport or the request is gone.
 */
#include "platform/sim/SimHttpTransport.h"

#include <algorithm>
#include <optional>

namespace platform::sim {

namespace {
constexpr Seconds kProgressInterval = 0.1;

// Without either mark, find_first_of gives npos and substr keeps the whole string.
std::string withoutQuery(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

// The host of an absolute URL as written, brackets kept, port and user dropped.
std::string hostOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return {};
    std::string authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    // Cut at the bracket first, since the colons inside are not a port mark: "[::1]:8080" gives
    // "[::1]". With no closing bracket npos + 1 wraps to 0, and the host comes out empty.
    if (!authority.empty() && authority[0] == '[')
        return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

bool isLoopbackHost(const std::string& host) {
    if (host == "localhost")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return isLoopbackAddress(host.substr(1, host.size() - 2));
    return isLoopbackAddress(host);
}

// What the real transport refuses before it connects.
std::optional<Error> refusal(const std::string& url) {
    // rfind from position 0 can match only at the start, so this is a prefix test.
    const bool https = url.rfind("https://", 0) == 0;
    const bool http = url.rfind("http://", 0) == 0;
    if (!https && !http)
        return Error::make(Error::Kind::Invalid, "Only http and https are used.");
    if (http && !isLoopbackHost(hostOf(url)))
        return Error::make(Error::Kind::Invalid, "Plain http is allowed only to this computer.");
    return std::nullopt;
}

bool isSuccess(long status) {
    return status >= 200 && status <= 299;
}
}  // namespace

SimHttpAnswer SimHttpAnswer::with(long status, std::string contentType, std::string body,
                                  Seconds delay) {
    SimHttpAnswer a;
    a.status = status;
    a.contentType = std::move(contentType);
    a.delay = delay;
    if (!body.empty())
        a.chunks.push_back({0, std::move(body)});
    return a;
}

// A length of -1 with no chunks is part of the pattern by which step fails before it fills in a
// response head.
SimHttpAnswer SimHttpAnswer::failing(Error error, Seconds delay) {
    SimHttpAnswer a;
    a.delay = delay;
    a.error = std::move(error);
    a.contentLength = -1;
    return a;
}

// What one request needs between its steps. active_ owns it, so a reference into it is dead once
// fail or complete has run.
struct SimHttpTransport::Transfer {
    HttpRequest request;
    SimHttpAnswer answer;
    Completion completion;
    Progress progress;
    HttpResponse response;
    // Negative means that no progress was reported yet, which lets the first chunk through the
    // interval check.
    Seconds lastProgress = -1;
    bool headSent = false;
};

SimHttpTransport::SimHttpTransport(RunLoop& loop, const VirtualTime& time)
    : loop_(loop), time_(time) {}

SimHttpTransport::~SimHttpTransport() = default;

// The key has no query, so one answer serves a URL with whatever query; a second call for it
// replaces the first.
void SimHttpTransport::answer(const std::string& url, SimHttpAnswer answer) {
    answers_[withoutQuery(url)] = std::move(answer);
}

void SimHttpTransport::setHandler(std::function<SimHttpAnswer(const HttpRequest&)> handler) {
    handler_ = std::move(handler);
}

// Refused, failed and cancelled requests count too, because start records a request before it
// looks at it.
std::size_t SimHttpTransport::requestCount(const std::string& url) const {
    return static_cast<std::size_t>(std::count_if(
        requests_.begin(), requests_.end(),
        [&](const HttpRequest& r) { return withoutQuery(r.url) == withoutQuery(url); }));
}

// The loop may run this after the transport is gone, so the weak token must be tested before
// active_ is touched. Ids come from a growing counter, so a late timer cannot hit a newer request.
void SimHttpTransport::schedule(HttpRequestId id, Seconds delay, std::function<void()> work) {
    const std::weak_ptr<int> alive = alive_;
    loop_.postAfter(std::max<Seconds>(0, delay), [this, alive, id, work = std::move(work)] {
        if (!alive.expired() && active_.count(id) != 0)
            work();
    });
}

HttpRequestId SimHttpTransport::start(HttpRequest request, Completion completion,
                                      Progress progress) {
    requests_.push_back(request);
    requests_.back().sink.reset();  // the record must not keep a body's file open
    const HttpRequestId id = ++lastId_;
    auto transfer = std::make_unique<Transfer>();
    // Even a refusal is reported from the loop, so the caller has the id before the completion
    // runs.
    if (auto refused = refusal(request.url)) {
        transfer->completion = std::move(completion);
        active_[id] = std::move(transfer);
        schedule(id, 0, [this, id, error = *refused] { fail(id, error); });
        return id;
    }
    const auto found = answers_.find(withoutQuery(request.url));
    // A fixed answer wins over the handler, and 404 is used when there is neither. This must come
    // before request is moved from.
    if (found != answers_.end())
        transfer->answer = found->second;
    else if (handler_)
        transfer->answer = handler_(request);
    else
        transfer->answer = SimHttpAnswer::with(404, "text/plain", "Not Found");
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    transfer->progress = std::move(progress);
    // Copied out now, because transfer is empty after the move into active_.
    const Seconds delay = transfer->answer.delay;
    const Seconds stall = transfer->request.stallTimeout;
    const Seconds deadline = transfer->request.totalDeadline;
    active_[id] = std::move(transfer);

    // This timer is not withdrawn when the request ends earlier; schedule then finds the id
    // inactive and skips it.
    if (deadline > 0)
        schedule(id, deadline, [this, id] {
            fail(id, Error::make(Error::Kind::Timeout, "The request took too long."));
        });
    // With a delay of 30 and a stall limit of 10 only the timeout at 10 is scheduled. A delay
    // equal to the limit still gets its answer.
    if (stall > 0 && delay > stall)
        schedule(id, stall, [this, id] {
            fail(id, Error::make(Error::Kind::Timeout, "Nothing arrived for too long."));
        });
    else
        schedule(id, delay, [this, id] { step(id, 0); });
    return id;
}

void SimHttpTransport::step(HttpRequestId id, std::size_t next) {
    Transfer& t = *active_.at(id);
    const SimHttpAnswer& a = t.answer;
    HttpResponse& r = t.response;
    if (!t.headSent) {
        t.headSent = true;
        // Failing here lets the answer's own error through; the address check below could
        // otherwise report Invalid in its place.
        if (a.error && a.chunks.empty() && a.status == 200 && a.contentLength == -1)
            return fail(id, *a.error);
        // An unset address is chosen to match the host, so a plain http request fails the check
        // below only when its answer names an address that is not loopback.
        std::string address = a.connectedAddress;
        if (address.empty())
            address = isLoopbackHost(hostOf(t.request.url)) ? "127.0.0.1" : "203.0.113.7";
        // Checked again where the real transport does: on the address connected to.
        if (t.request.url.rfind("http://", 0) == 0 && !isLoopbackAddress(address))
            return fail(id, Error::make(Error::Kind::Invalid,
                                        "Plain http is allowed only to this computer."));
        r.status = a.status;
        r.contentType = a.contentType;
        // The declared length is summed from the chunks: 3 and 5 bytes give 8. A negative length
        // means unknown and turns off the length checks further down.
        if (a.contentLength == SimHttpAnswer::kChunksLength) {
            r.contentLength = 0;
            for (const auto& c : a.chunks)
                r.contentLength += static_cast<std::int64_t>(c.bytes.size());
        } else {
            r.contentLength = a.contentLength;
        }
    }
    if (next < a.chunks.size()) {
        const std::string& bytes = a.chunks[next].bytes;
        // Counts what arrived, including bytes the error body cap drops, so that the final length
        // check still holds.
        r.received += static_cast<std::int64_t>(bytes.size());
        if (isSuccess(r.status) && t.request.sink) {
            if (auto written = t.request.sink->write(bytes); !written)
                return fail(id, written.error());
        } else if (isSuccess(r.status)) {
            // Tested before appending: with a cap of 10 and 8 bytes held, a chunk of 3 fails the
            // request. A cap of 0 means no limit.
            if (t.request.sizeCap > 0 && r.body.size() + bytes.size() > t.request.sizeCap)
                return fail(id, Error::make(Error::Kind::TooLarge, "The answer is too large."));
            r.body += bytes;
        } else {
            // An error body is cut, not refused: cap 10 with 8 held leaves room for 2. The inner
            // min keeps the unsigned subtraction from wrapping.
            const std::size_t room =
                t.request.errorBodyCap - std::min(t.request.errorBodyCap, r.body.size());
            r.body.append(bytes, 0, std::min(room, bytes.size()));
        }
        // The chunk that completes a known length is reported even when the interval has not
        // passed.
        const bool whole = r.contentLength >= 0 && r.received >= r.contentLength;
        if (t.progress && isSuccess(r.status) &&
            (whole || t.lastProgress < 0 ||
             time_.monotonic - t.lastProgress >= kProgressInterval)) {
            t.lastProgress = time_.monotonic;
            t.progress(r.received, r.contentLength);
            // The callback may have ended the request, and t, a and r would then dangle.
            if (active_.count(id) == 0)
                return;
        }
        ++next;
    }
    if (next < a.chunks.size()) {
        const Seconds pause = a.chunks[next].pause;
        const Seconds stall = t.request.stallTimeout;
        if (stall > 0 && pause > stall)
            return schedule(id, stall, [this, id] {
                fail(id, Error::make(Error::Kind::Timeout, "Nothing arrived for too long."));
            });
        return schedule(id, pause, [this, id, next] { step(id, next); });
    }
    if (a.error)
        return fail(id, *a.error);
    // Fails on too many bytes as well as too few, and before the sink is told to finish.
    if (r.contentLength >= 0 && r.received != r.contentLength)
        return fail(id, Error::make(Error::Kind::Network, "The transfer ended early."));
    if (isSuccess(r.status) && t.request.sink) {
        if (auto finished = t.request.sink->finish(); !finished)
            return fail(id, finished.error());
    }
    complete(id);
}

// Taken out of active_ before the completion runs, so the completion may start or cancel requests,
// and a second ending finds nothing.
void SimHttpTransport::fail(HttpRequestId id, Error error) {
    auto found = active_.find(id);
    if (found == active_.end())
        return;
    auto transfer = std::move(found->second);
    active_.erase(found);
    if (transfer->completion)
        transfer->completion(std::move(error));
}

void SimHttpTransport::complete(HttpRequestId id) {
    auto found = active_.find(id);
    if (found == active_.end())
        return;
    auto transfer = std::move(found->second);
    active_.erase(found);
    if (transfer->completion)
        transfer->completion(std::move(transfer->response));
}

void SimHttpTransport::cancel(HttpRequestId id) {
    if (active_.count(id) == 0)
        return;
    // Ends at once, as the real one does; the completion runs on the loop.
    loop_.post([this, alive = std::weak_ptr<int>(alive_), id] {
        if (!alive.expired())
            fail(id, Error::make(Error::Kind::Cancelled, "The request was cancelled."));
    });
    // No further step of it may run meanwhile.
    active_.at(id)->answer.chunks.clear();
    active_.at(id)->answer.error =
        Error::make(Error::Kind::Cancelled, "The request was cancelled.");
}

}  // namespace platform::sim
