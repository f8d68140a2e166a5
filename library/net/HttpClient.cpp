/*
 * Sends GET requests through the platform transport and turns the answer into a call of the
 * success or the failure callback. get() starts a request and keeps its id in requests_; the
 * transport's completion comes back through finish(), which drops the id and then tests the
 * answer. With a byte budget, a sink collects the body on the transport's thread and the client
 * takes it out for a 2xx answer. A weak reference to alive_ tells a late completion that the
 * client is gone.
 */
#include "library/net/HttpClient.h"

#include <algorithm>

#include "platform/Platform.h"

namespace parvonel {

namespace {

// Compares the bare media type: parameters after ";" go first, then spaces and letter case, so
// "Application/JSON; charset=utf-8" becomes "application/json" and passes. An empty type fails.
bool isJsonContentType(std::string type) {
    type = type.substr(0, type.find(';'));
    type.erase(std::remove_if(type.begin(), type.end(), [](char c) { return c == ' '; }),
               type.end());
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return type == "application/json" || type == "text/json" || type == "text/javascript";
}

// The code can also be a 2xx status, when the content type or the body is what failed.
platform::Error statusError(long status, std::string text) {
    return platform::Error::make(platform::Error::Kind::Status, std::move(text), status);
}

// Keeps a body in memory within the shared budget; runs on the transport's thread.
class BudgetSink : public platform::HttpBodySink {
  public:
    BudgetSink(std::shared_ptr<HttpByteBudget> budget, std::size_t cap)
        : budget_(std::move(budget)), cap_(cap) {}
    // The bytes go back when the sink dies, not when takeBody() empties it. The completion in
    // get() holds the sink, so a body being handed to the callbacks still counts.
    ~BudgetSink() override { budget_->give(taken_); }

    platform::Result<void> write(std::string_view bytes) override {
        // The cap is tested first, so a chunk it refuses takes nothing from the budget; a cap of 0
        // means none.
        if ((cap_ > 0 && body_.size() + bytes.size() > cap_) || !budget_->take(bytes.size()))
            return platform::Error::make(platform::Error::Kind::TooLarge,
                                         "The answer is too large.");
        taken_ += bytes.size();
        body_.append(bytes);
        return {};
    }
    platform::Result<void> finish() override { return {}; }
    std::string takeBody() { return std::move(body_); }

  private:
    std::shared_ptr<HttpByteBudget> budget_;
    std::size_t cap_;
    std::size_t taken_ = 0;
    std::string body_;
};

}  // namespace

bool HttpByteBudget::take(std::size_t bytes) {
    // Other threads may take or give meanwhile: a failed exchange reloads used, and the test runs
    // again on the new value.
    std::size_t used = used_.load();
    do {
        // The subtraction cannot wrap below zero, and used + bytes cannot overflow once this
        // passes. With a limit of 100 and 90 used, 10 more fit and 11 do not.
        if (bytes > limit_ - std::min(limit_, used))
            return false;
    } while (!used_.compare_exchange_weak(used, used + bytes));
    return true;
}

HttpClient::HttpClient(Serializer serializer, std::size_t sizeCap,
                       std::shared_ptr<HttpByteBudget> budget)
    : serializer_(serializer), sizeCap_(sizeCap), budget_(std::move(budget)) {}

HttpClient::~HttpClient() {
    // Reset before the cancels, so that a completion they set off, or one already queued, returns
    // at its check and leaves the dying client alone.
    alive_.reset();
    const auto requests = requests_;
    for (const auto id : requests)
        platform::current().httpTransport().cancel(id);
}

void HttpClient::setTimeouts(platform::Seconds connect, platform::Seconds stall,
                             platform::Seconds deadline) {
    connectTimeout_ = connect;
    stallTimeout_ = stall;
    deadline_ = deadline;
}

void HttpClient::get(const std::string& url, Success success, Failure failure) {
    platform::HttpRequest request;
    request.url = url;
    request.sizeCap = sizeCap_;
    request.connectTimeout = connectTimeout_;
    request.stallTimeout = stallTimeout_;
    request.totalDeadline = deadline_;
    request.followRedirects = true;
    std::shared_ptr<BudgetSink> sink;
    if (budget_) {
        sink = std::make_shared<BudgetSink>(budget_, sizeCap_);
        request.sink = sink;
    }
    auto& transport = platform::current().httpTransport();
    auto id = std::make_shared<platform::HttpRequestId>(0);
    *id = transport.start(
        std::move(request),
        [this, alive = std::weak_ptr<int>(alive_), id, sink, success = std::move(success),
         failure = std::move(failure)](platform::Result<platform::HttpResponse> result) {
            if (alive.expired())
                return;
            if (sink && result && result->status >= 200 && result->status <= 299)
                result->body = sink->takeBody();
            finish(*id, std::move(result), success, failure);
        });
    // The id is known only once start() has returned, so the completion must not run inside it:
    // finish() would erase nothing and the id would stay.
    requests_.push_back(*id);
}

void HttpClient::finish(platform::HttpRequestId id, platform::Result<platform::HttpResponse> result,
                        const Success& success, const Failure& failure) {
    // The callbacks may destroy the client: nothing of it is touched after them.
    std::erase(requests_, id);
    if (!result) {
        if (failure)
            failure(result.error());
        return;
    }
    const platform::HttpResponse& answer = *result;
    HttpResponse r;
    r.status = answer.status;
    r.contentType = answer.contentType;
    if (answer.status < 200 || answer.status > 299) {
        if (failure)
            failure(statusError(answer.status, "status " + std::to_string(answer.status)));
        return;
    }
    if (serializer_ == Serializer::JSON && !isJsonContentType(r.contentType)) {
        if (failure)
            failure(statusError(answer.status, "unacceptable content type " + r.contentType));
        return;
    }
    r.body = std::move(result->body);
    if (serializer_ == Serializer::JSON) {
        // Parses without exceptions: a malformed body comes back as a discarded value.
        r.json = nlohmann::json::parse(r.body, nullptr, false);
        if (r.json.is_discarded()) {
            if (failure)
                failure(statusError(answer.status, "body is not JSON"));
            return;
        }
    }
    if (success)
        success(r);
}

}  // namespace parvonel
