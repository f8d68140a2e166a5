#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/HttpTransport.h"
#include "platform/sim/SimRunLoop.h"

namespace platform::sim {

// One scripted answer: after a delay the head, then each chunk after its own
// pause, then the end (or a transfer error). Time is the sim's virtual time.
struct SimHttpAnswer {
    struct Chunk {
        Seconds pause = 0;  // since the head or the previous chunk
        std::string bytes;
    };
    long status = 200;
    std::string contentType = "application/octet-stream";
    // The announced length: kChunksLength for the sum of the chunks, -1 for none.
    static constexpr std::int64_t kChunksLength = -2;
    std::int64_t contentLength = kChunksLength;
    Seconds delay = 0;
    std::vector<Chunk> chunks;
    // Ends the transfer after the chunks, as a reset connection would.
    std::optional<Error> error;
    // The address the request connects to; empty: 127.0.0.1 for the host
    // "127.0.0.1", "localhost" or "[::1]", else a public address.
    std::string connectedAddress;

    static SimHttpAnswer with(long status, std::string contentType, std::string body,
                              Seconds delay = 0);
    static SimHttpAnswer failing(Error error, Seconds delay = 0);
};

// The transport of the sim platform: answers from scripts on the virtual
// clock, with the real transport's caps, time limits, plain-http rule and
// cancellation, and a record of every request.
class SimHttpTransport : public HttpTransport {
  public:
    SimHttpTransport(RunLoop& loop, const VirtualTime& time);
    ~SimHttpTransport() override;

    HttpRequestId start(HttpRequest request, Completion completion, Progress progress) override;
    void cancel(HttpRequestId id) override;
    std::size_t activeCount() const override { return active_.size(); }

    // Every request of this URL (without its query) gets this answer.
    void answer(const std::string& url, SimHttpAnswer answer);
    // Requests with no answer set for their URL; without one they get 404.
    void setHandler(std::function<SimHttpAnswer(const HttpRequest&)> handler);
    // Every request started, in order.
    const std::vector<HttpRequest>& requests() const { return requests_; }
    std::size_t requestCount(const std::string& url) const;

  private:
    struct Transfer;
    void step(HttpRequestId id, std::size_t next);
    void fail(HttpRequestId id, Error error);
    void complete(HttpRequestId id);
    void schedule(HttpRequestId id, Seconds delay, std::function<void()> work);

    RunLoop& loop_;
    const VirtualTime& time_;
    std::map<std::string, SimHttpAnswer> answers_;
    std::function<SimHttpAnswer(const HttpRequest&)> handler_;
    std::vector<HttpRequest> requests_;
    std::map<HttpRequestId, std::unique_ptr<Transfer>> active_;
    HttpRequestId lastId_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform::sim
