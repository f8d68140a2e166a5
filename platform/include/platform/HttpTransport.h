#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Error.h"
#include "platform/RunLoop.h"

namespace platform {

// Receives the body of a success (2xx) answer as it arrives, on the transport's
// own thread, instead of the body being kept in memory. Bodies of other
// answers are kept (within the request's error cap) for the caller to read.
class HttpBodySink {
  public:
    virtual ~HttpBodySink() = default;
    // A failure stops the transfer and becomes the request's error.
    virtual Result<void> write(std::string_view bytes) = 0;
    // After the last byte of a whole success answer; a failure becomes the
    // request's error.
    virtual Result<void> finish() = 0;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    // https, or plain http to a host that is this computer: the transport
    // checks the address it connected to, not the text.
    std::string url;
    HttpHeaders headers;
    // A kept body larger than this fails with TooLarge (0: no cap).
    std::size_t sizeCap = 0;
    // What is kept of a non-success answer's body.
    std::size_t errorBodyCap = 64 * 1024;
    Seconds connectTimeout = 15;
    // Nothing received for this long fails with Timeout.
    Seconds stallTimeout = 30;
    // The whole request, connection to last byte (0: no limit).
    Seconds totalDeadline = 0;
    // Redirects are followed only to https.
    bool followRedirects = false;
    // Streams a success body; when null the body is kept in the response.
    std::shared_ptr<HttpBodySink> sink;
};

struct HttpResponse {
    long status = 0;
    std::string contentType;
    // The length the answer announced, -1 when it announced none.
    std::int64_t contentLength = -1;
    // Body bytes received (also when they went to a sink).
    std::int64_t received = 0;
    // The kept body: the whole success body without a sink, else the start
    // of a non-success body.
    std::string body;
};

using HttpRequestId = std::uint64_t;

// Every HTTP request of the program goes through the platform's one transport.
// Call it on the main thread; completions and progress arrive on the main run
// loop. Transfer failures, caps and time limits are errors; any status that
// arrived is an answer for the caller to judge.
class HttpTransport {
  public:
    using Completion = std::function<void(Result<HttpResponse>)>;
    // Bytes received and expected (-1 while unknown), at most every 0.1 s and
    // once the body is whole.
    using Progress = std::function<void(std::int64_t received, std::int64_t expected)>;

    virtual ~HttpTransport() = default;

    // The completion runs exactly once, never inside start().
    virtual HttpRequestId start(HttpRequest request, Completion completion,
                                Progress progress = {}) = 0;
    // Stops a request; its completion then runs with a Cancelled error, once
    // the transfer has let go of its sink.
    // Unknown or finished ids are ignored.
    virtual void cancel(HttpRequestId id) = 0;
    // Requests started whose completion has not run yet.
    virtual std::size_t activeCount() const = 0;
};

// Whether a numeric address is this computer (127.0.0.0/8 or ::1, also as
// an IPv4-mapped IPv6 address). Only the canonical numeric forms count.
bool isLoopbackAddress(std::string_view numeric);

}  // namespace platform
