#pragma once

#include <map>
#include <memory>
#include <thread>

#include "platform/HttpTransport.h"

namespace platform::real {

// The transport on libcurl: one worker thread drives every transfer through
// one curl multi handle; completions and progress are posted to the given run
// loop. TLS is verified, redirects go to https only, paths are sent as given,
// and plain http is refused unless the address connected to is this computer.
class CurlHttpTransport : public HttpTransport {
  public:
    explicit CurlHttpTransport(RunLoop& loop);
    // Stops every transfer; completions not yet run are dropped.
    ~CurlHttpTransport() override;
    CurlHttpTransport(const CurlHttpTransport&) = delete;
    CurlHttpTransport& operator=(const CurlHttpTransport&) = delete;

    HttpRequestId start(HttpRequest request, Completion completion, Progress progress) override;
    void cancel(HttpRequestId id) override;
    std::size_t activeCount() const override { return pending_.size(); }

    struct Worker;

  private:
    struct Pending {
        Completion completion;
        Progress progress;
        bool cancelled = false;
    };
    void deliver(HttpRequestId id, Result<HttpResponse> result);
    void report(HttpRequestId id, std::int64_t received, std::int64_t expected);

    RunLoop& loop_;
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
    std::map<HttpRequestId, Pending> pending_;  // main thread
    HttpRequestId lastId_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace platform::real
