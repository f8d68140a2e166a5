#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/HttpTransport.h"

namespace parvonel {

// One answer of the HTTP client.
struct HttpResponse {
    long status = 0;
    std::string contentType;
    std::string body;     // the raw bytes
    nlohmann::json json;  // the parsed body, for JSON clients
};

// Bytes that several clients' answers may hold in memory together; an answer
// that would pass it fails as too large.
class HttpByteBudget {
  public:
    explicit HttpByteBudget(std::size_t limit) : limit_(limit) {}
    // Any thread.
    bool take(std::size_t bytes);
    void give(std::size_t bytes) { used_ -= bytes; }
    std::size_t used() const { return used_; }

  private:
    const std::size_t limit_;
    std::atomic<std::size_t> used_{0};
};

// A GET client on the platform's HTTP transport; answers and failures arrive
// on the main run loop. Destroying the client cancels what is still running
// and drops answers not yet delivered. A failure carries a Status error (the
// status in its code) for an answer outside 200 to 299 or not acceptable to
// the serializer, else the transport's error.
class HttpClient {
  public:
    enum class Serializer {
        Data,  // any content type with a 2xx status
        JSON,  // 2xx, a JSON content type, and a body that parses
    };
    using Success = std::function<void(const HttpResponse&)>;
    using Failure = std::function<void(const platform::Error&)>;

    static constexpr std::size_t kListSizeCap = 64u << 20;
    static constexpr std::size_t kSettingsSizeCap = 64u << 10;
    // Lists and settings: a whole request may take this long.
    static constexpr platform::Seconds kDeadline = 60;

    HttpClient(Serializer serializer, std::size_t sizeCap,
               std::shared_ptr<HttpByteBudget> budget = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Main thread.
    void get(const std::string& url, Success success, Failure failure);

    // Time limits in seconds: to connect, with no data at all, for the whole request.
    void setTimeouts(platform::Seconds connect, platform::Seconds stall,
                     platform::Seconds deadline = kDeadline);

    // Requests started and not yet delivered or dropped.
    std::size_t pendingCount() const { return requests_.size(); }

  private:
    void finish(platform::HttpRequestId id, platform::Result<platform::HttpResponse> result,
                const Success& success, const Failure& failure);

    Serializer serializer_;
    std::size_t sizeCap_;
    std::shared_ptr<HttpByteBudget> budget_;
    platform::Seconds connectTimeout_ = 15;
    platform::Seconds stallTimeout_ = 30;
    platform::Seconds deadline_ = kDeadline;
    std::vector<platform::HttpRequestId> requests_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace parvonel
