#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace parvonel {

// One answer of the HTTP client.
struct HttpResponse {
    long status = 0;
    std::string contentType;
    std::string body;     // the raw bytes
    nlohmann::json json;  // the parsed body, for JSON clients
};

struct HttpError {
    long status = 0;  // 0 when no answer came
    std::string message;
};

// A GET client on libcurl. Each request runs on a worker thread of its own,
// side by side with the others; its answer or failure is delivered on the main
// run loop. Destroying the client cancels what is still running and drops
// answers not yet delivered. TLS verification stays on, redirects may only go
// to https, and an answer larger than the size cap is a failure.
class HttpClient {
  public:
    enum class Serializer {
        Data,  // any content type with a 2xx status
        JSON,  // 2xx, a JSON content type, and a body that parses
    };
    using Success = std::function<void(const HttpResponse&)>;
    using Failure = std::function<void(const HttpError&)>;

    static constexpr std::size_t kListSizeCap = 64u << 20;
    static constexpr std::size_t kSettingsSizeCap = 64u << 10;

    HttpClient(Serializer serializer, std::size_t sizeCap);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Main thread. A URL that is not https (or http to a loopback host) fails
    // without a request, also on the main run loop.
    void get(const std::string& url, Success success, Failure failure);

    // Time-outs in seconds: to connect, and with no data at all.
    void setTimeouts(long connectSeconds, long stallSeconds);

    // Requests started and not yet delivered or dropped.
    std::size_t pendingCount() const;

    // Tests: how many answers the workers of every client have handed to the
    // main run loop so far, and a bounded wait for that number to pass `seen`.
    static std::uint64_t postedAnswerCount();
    static bool waitForPostedAnswerAfter(std::uint64_t seen, double timeoutSeconds);

  private:
    struct Request;
    void finish(const std::shared_ptr<Request>& request);

    Serializer serializer_;
    std::size_t sizeCap_;
    long connectTimeout_ = 15;
    long stallTimeout_ = 30;
    std::vector<std::shared_ptr<Request>> requests_;
};

}  // namespace parvonel
