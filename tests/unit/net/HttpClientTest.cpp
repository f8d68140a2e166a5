/*
 * Checks the HTTP client against a simulated network in virtual time: which answers count as
 * success, which limits end a request, which addresses are refused and what happens when the
 * client goes away early. Most tests prepare an answer with set and run one request through fetch,
 * which advances the clock until a callback has filled an Outcome. Tests about parallel requests,
 * lifetime and the shared memory budget drive the client themselves, because they need to look at
 * it while answers are still on their way.
 */
#include <gtest/gtest.h>

#include <optional>

#include "library/net/HttpClient.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

using platform::Error;
using platform::sim::SimHttpAnswer;

// At most one side is expected to be filled, by whichever callback ran; both are empty while the
// request is pending.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<Error> error;
    bool done() const { return response || error; }
};

class HttpClientTest : public ::testing::Test {
  protected:
    // One request; virtual time runs until it ends or `limit` seconds pass.
    Outcome fetch(HttpClient::Serializer serializer, const std::string& url,
                  std::size_t cap = HttpClient::kListSizeCap, double limit = 120) {
        HttpClient client(serializer, cap);
        Outcome out;
        client.get(
            url, [&](const HttpResponse& r) { out.response = r; },
            [&](const Error& e) { out.error = e; });
        // This holds for refused addresses too, so a caller can finish its own setup after get()
        // before a callback runs.
        EXPECT_FALSE(out.done());  // never inside get()
        // Small steps let the loop stop close to the moment the request ends, which the duration
        // check in the time limit test relies on.
        for (double t = 0; t < limit && !out.done(); t += 0.5)
            sim.advance(0.5);
        EXPECT_TRUE(out.done());
        // A finished request must leave the pending list, whether it succeeded or failed.
        EXPECT_EQ(client.pendingCount(), 0u);
        return out;
    }
    void set(const std::string& url, SimHttpAnswer answer) {
        sim.simHttp().answer(url, std::move(answer));
    }

    platform::sim::SimPlatform sim;
};

TEST_F(HttpClientTest, StatusContentTypeAndBodyDecideSuccess) {
    using S = HttpClient::Serializer;
    // Raw requests accept any content type with a status from 200 to 299. JSON requests also need
    // a JSON or JavaScript type, with or without a charset, and a body that parses.
    struct Case {
        const char* name;
        S serializer;
        int status;
        const char* type;
        const char* body;
        bool ok;
    };
    const Case cases[] = {
        {"raw 200 any type", S::Data, 200, "text/html", "<html>", true},
        {"raw 204", S::Data, 204, "text/plain", "", true},
        {"raw 299", S::Data, 299, "text/plain", "x", true},
        {"raw 404", S::Data, 404, "text/plain", "no", false},
        {"raw 500", S::Data, 500, "text/plain", "no", false},
        {"raw 301 without location", S::Data, 301, "text/plain", "", false},
        {"json", S::JSON, 200, "application/json", "{\"a\":1}", true},
        {"json with charset", S::JSON, 200, "application/json; charset=utf-8", "[1]", true},
        {"text/json", S::JSON, 200, "text/json", "{}", true},
        {"text/javascript", S::JSON, 200, "text/javascript", "{}", true},
        {"json as text/plain", S::JSON, 200, "text/plain", "{}", false},
        {"json body that does not parse", S::JSON, 200, "application/json", "{a", false},
        {"json 404", S::JSON, 404, "application/json", "{}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own address, so the answer of one row cannot serve another.
        const std::string url = std::string("https://host.example/") + c.name;
        set(url, SimHttpAnswer::with(c.status, c.type, c.body));
        const Outcome out = fetch(c.serializer, url);
        // Stops the test on a mismatch, since the lines below read the side of the Outcome that ok
        // promises.
        ASSERT_EQ(out.response.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.response->status, c.status);
            EXPECT_EQ(out.response->body, c.body);
            if (c.serializer == S::JSON) {
                EXPECT_EQ(out.response->json, nlohmann::json::parse(c.body));
            }
        } else {
            // A wrong content type or a body that does not parse is reported as Status as well, so
            // the code can be 200 in a failure.
            EXPECT_EQ(out.error->kind, Error::Kind::Status);
            EXPECT_EQ(out.error->code, c.status);
        }
    }
}

TEST_F(HttpClientTest, TransferFailuresCapsAndTimeLimits) {
    const std::string url = "https://host.example/x";
    // One byte more than the cap of 1000 passed to fetch below; the last check shows that exactly
    // 1000 still passes.
    SimHttpAnswer over = SimHttpAnswer::with(200, "text/plain", std::string(1001, 'a'));
    SimHttpAnswer cut = SimHttpAnswer::with(200, "text/plain", std::string(500, 'c'));
    // Announces 1000 bytes but delivers 500, so the end of the body counts as a broken transfer.
    // Both numbers stay within the cap, which keeps TooLarge out of it.
    cut.contentLength = 1000;
    // The first byte would come at 31 s, one second after the limit for silence.
    SimHttpAnswer silent = SimHttpAnswer::with(200, "text/plain", "late", 31);
    // 64 bytes every 20 s is never a stall; the whole request is over at 60 s.
    SimHttpAnswer trickle;
    // The announced 6400 bytes exceed the cap of 1000, yet the row expects Timeout: the cap is
    // measured on what arrives, and that is far below 1000 bytes by 60 s.
    trickle.contentLength = 64 * 100;
    for (int i = 0; i < 100; ++i)
        trickle.chunks.push_back({20, std::string(64, 't')});
    struct Case {
        const char* name;
        SimHttpAnswer answer;
        Error::Kind kind;
    };
    const Case cases[] = {
        {"over the cap", over, Error::Kind::TooLarge},
        {"cut off", cut, Error::Kind::Network},
        {"reset", SimHttpAnswer::failing(Error::make(Error::Kind::Network, "reset")),
         Error::Kind::Network},
        {"nothing for 30 s", silent, Error::Kind::Timeout},
        {"trickle past the deadline", trickle, Error::Kind::Timeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(url, c.answer);
        const double started = sim.time().monotonic;
        const Outcome out = fetch(HttpClient::Serializer::Data, url, 1000);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->kind, c.kind);
        // The deadline is 60 s, and fetch may notice the end up to one step of 0.5 s later.
        EXPECT_LE(sim.time().monotonic - started, 60.5);
    }
    set(url, SimHttpAnswer::with(200, "text/plain", std::string(1000, 'a')));
    EXPECT_TRUE(fetch(HttpClient::Serializer::Data, url, 1000).response);
}

TEST_F(HttpClientTest, AddressesOutsideHttpsAndLoopbackAreNeverAnswered) {
    // Plain http to another host, other schemes, an empty address and one without a scheme are all
    // refused. Plain http is accepted for loopback, as the last request shows.
    for (const char* url : {"http://example.com/list.zqt", "ftp://127.0.0.1/x",
                            "file:///etc/passwd", "", "127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        set(url, SimHttpAnswer::with(200, "text/plain", "secret"));
        // An answer is ready for the address, so the error can come only from the check of the
        // address itself.
        const Outcome out = fetch(HttpClient::Serializer::Data, url);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->kind, Error::Kind::Invalid);
    }
    set("http://127.0.0.1:8080/ok", SimHttpAnswer::with(200, "text/plain", "local"));
    EXPECT_TRUE(fetch(HttpClient::Serializer::Data, "http://127.0.0.1:8080/ok").response);
}

TEST_F(HttpClientTest, RequestsRunSideBySideAndDestroyingTheClientDropsAnswers) {
    set("https://host.example/held", SimHttpAnswer::with(200, "text/plain", "late", 5));
    set("https://host.example/quick", SimHttpAnswer::with(200, "text/plain", "quick", 1));
    int delivered = 0;
    {
        HttpClient client(HttpClient::Serializer::Data, 1024);
        client.get(
            "https://host.example/held", [&](const HttpResponse&) { ++delivered; },
            [&](const Error&) { ++delivered; });
        std::string quick;
        client.get("https://host.example/quick", [&](const HttpResponse& r) { quick = r.body; },
                   {});
        EXPECT_EQ(client.pendingCount(), 2u);
        // Exactly enough for the quick answer at 1 s, while the held one needs 5 s.
        sim.advance(1);
        EXPECT_EQ(quick, "quick");
        EXPECT_EQ(client.pendingCount(), 1u);
        EXPECT_EQ(sim.simHttp().activeCount(), 1u);
    }  // cancels the held request
    // Goes well past the 5 s of the held answer, so a callback that survived the client would have
    // run by now.
    sim.advance(10);
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(sim.simHttp().activeCount(), 0u);
}

TEST_F(HttpClientTest, ACallbackMayReleaseItsClient) {
    set("https://host.example/a", SimHttpAnswer::with(200, "text/plain", "a"));
    auto client = std::make_unique<HttpClient>(HttpClient::Serializer::Data, 1024);
    bool called = false;
    client->get("https://host.example/a",
                [&](const HttpResponse&) {
                    called = true;
                    // The client is destroyed while it is delivering, so its code must not touch
                    // its own members after the callback returns.
                    client.reset();
                },
                {});
    sim.runPending();
    EXPECT_TRUE(called);
    EXPECT_FALSE(client);
}

TEST_F(HttpClientTest, AnswersInFlightShareOneMemoryBudget) {
    // Both clients have a cap of 1024, so either body of 600 bytes would pass alone. Together they
    // need 1200, which is more than the shared 1000.
    auto budget = std::make_shared<HttpByteBudget>(1000);
    set("https://host.example/a", SimHttpAnswer::with(200, "text/plain", std::string(600, 'a')));
    set("https://host.example/b", SimHttpAnswer::with(200, "text/plain", std::string(600, 'b')));
    // a's body is held until its end at 1 s, so b at 0.5 s finds the budget spent.
    auto slow = SimHttpAnswer::with(200, "text/plain", std::string(600, 'a'));
    // The extra byte at 1 s keeps the answer open and brings the body to 601 bytes.
    slow.chunks.push_back({1, "!"});
    set("https://host.example/a", slow);
    HttpClient first(HttpClient::Serializer::Data, 1024, budget);
    HttpClient second(HttpClient::Serializer::Data, 1024, budget);
    std::optional<Outcome> a, b;
    first.get(
        "https://host.example/a",
        [&](const HttpResponse& r) {
            a = Outcome{r, {}};
        },
        [&](const Error& e) {
            a = Outcome{{}, e};
        });
    sim.advance(0.5);
    // Bytes are charged as they arrive, not when the answer is complete.
    EXPECT_EQ(budget->used(), 600u);
    second.get(
        "https://host.example/b",
        [&](const HttpResponse& r) {
            b = Outcome{r, {}};
        },
        [&](const Error& e) {
            b = Outcome{{}, e};
        });
    sim.advance(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->response->body.size(), 601u);
    ASSERT_TRUE(b->error);
    EXPECT_EQ(b->error->kind, Error::Kind::TooLarge);
    EXPECT_EQ(budget->used(), 0u);  // given back once each answer is handled
    std::optional<HttpResponse> again;
    // The same request now succeeds, which shows that the earlier refusal came from the budget and
    // left nothing charged.
    second.get("https://host.example/b", [&](const HttpResponse& r) { again = r; }, {});
    sim.runPending();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, std::string(600, 'b'));
}

}  // namespace
}  // namespace parvonel
