/*
 * Runs HttpClient against a local TestHttpServer and checks which answers count as success, which
 * addresses are refused, and how requests end when they fail, stall or lose their client. Most
 * tests register an answer under a path, then call fetch(), which builds a client, drives the
 * network until a callback has stored its result in an Outcome, and returns that. Tests about
 * parallel requests, timeouts and lifetime build their own client, since they must control how
 * long it lives. Where a request must not happen, the server's hit count is the proof, because an
 * error alone could also come after contact.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

#include "integration/downloads/TestHttpServer.h"
#include "library/net/HttpClient.h"

namespace parvonel {
namespace {

using testing::TestHttpServer;

// Both members stay empty while the request runs, and either callback makes done() true.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<platform::Error> error;
    bool done() const { return response || error; }
};

class CurlHttpClientTest : public ::testing::Test {
  protected:
    // The callbacks write into a local, so the network has to be driven here until one has fired.
    // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value.
    Outcome fetch(HttpClient::Serializer serializer, const std::string& url,
                  std::size_t cap = HttpClient::kListSizeCap) {
        HttpClient client(serializer, cap);
        Outcome out;
        client.get(
            url, [&](const HttpResponse& r) { out.response = r; },
            [&](const platform::Error& e) { out.error = e; });
        EXPECT_TRUE(net.runUntil([&] { return out.done(); }));
        // A finished request must no longer be counted as pending once its result has been
        // delivered.
        EXPECT_EQ(client.pendingCount(), 0u);
        return out;
    }

    // The server goes last, after the transport has closed its connections.
    TestHttpServer server;
    testing::RealNetwork net;
};

TEST_F(CurlHttpClientTest, StatusContentTypeAndBodyDecideSuccess) {
    using S = HttpClient::Serializer;
    struct Case {
        const char* name;
        S serializer;
        int status;
        const char* type;
        const char* body;
        bool ok;
        // Compared with Error::code, and read only in rows where ok is false. A wrong content type
        // or unparsable JSON still reports 200, since the HTTP exchange itself succeeded.
        long errorStatus;
    };
    const Case cases[] = {
        {"raw 200 any type", S::Data, 200, "text/html", "<html>", true, 0},
        {"raw 204", S::Data, 204, "text/plain", "", true, 0},
        {"raw 299", S::Data, 299, "text/plain", "x", true, 0},
        {"raw 404", S::Data, 404, "text/plain", "no", false, 404},
        {"raw 500", S::Data, 500, "text/plain", "no", false, 500},
        {"raw 301 without location", S::Data, 301, "text/plain", "", false, 301},
        {"json", S::JSON, 200, "application/json", "{\"a\":1}", true, 0},
        {"json with charset", S::JSON, 200, "application/json; charset=utf-8", "[1]", true, 0},
        {"text/json", S::JSON, 200, "text/json", "{}", true, 0},
        {"text/javascript", S::JSON, 200, "text/javascript", "{}", true, 0},
        {"json as text/plain", S::JSON, 200, "text/plain", "{}", false, 200},
        {"json body that does not parse", S::JSON, 200, "application/json", "{a", false, 200},
        {"json 404", S::JSON, 404, "application/json", "{}", false, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = std::string("/") + c.name;
        // Gives each case its own path on the shared server: "raw 204" becomes "/raw_204".
        std::replace(path.begin(), path.end(), ' ', '_');
        server.set(path, {c.status, c.type, c.body});
        const Outcome out = fetch(c.serializer, server.url(path));
        // A mismatch has to end the test here, since the branches below dereference the response
        // or the error.
        ASSERT_EQ(out.response.has_value(), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.response->status, c.status);
            EXPECT_EQ(out.response->body, c.body);
            if (c.serializer == S::JSON) {
                EXPECT_EQ(out.response->json, nlohmann::json::parse(c.body));
            }
        } else {
            EXPECT_EQ(out.error->code, c.errorStatus);
        }
    }
}

TEST_F(CurlHttpClientTest, AnswersBeyondTheSizeCapFail) {
    // The cap is inclusive: 1000 bytes pass a cap of 1000, and 1001 fail.
    server.set("/exact", {200, "text/plain", std::string(1000, 'a')});
    server.set("/over", {200, "text/plain", std::string(1001, 'a')});
    EXPECT_TRUE(fetch(HttpClient::Serializer::Data, server.url("/exact"), 1000).response);
    EXPECT_TRUE(fetch(HttpClient::Serializer::Data, server.url("/over"), 1000).error);
}

TEST_F(CurlHttpClientTest, CutOffAnswerFails) {
    TestHttpServer::Answer cut{200, "text/plain", std::string(4096, 'c')};
    cut.cutOff = true;
    server.set("/cut", cut);
    // The status is 200, so only the incomplete body can turn this into an error.
    EXPECT_TRUE(fetch(HttpClient::Serializer::Data, server.url("/cut")).error);
}

TEST_F(CurlHttpClientTest, AddressesOutsideHttpsAndLoopbackAreNeverRequested) {
    // The ftp address shows that loopback alone is not enough, the example.com one that plain http
    // is not enough, and the last has no scheme at all.
    for (const char* url : {"http://example.com/list.zqt", "ftp://127.0.0.1/x",
                            "file:///etc/passwd", "", "127.0.0.1/x"}) {
        SCOPED_TRACE(url);
        const Outcome out = fetch(HttpClient::Serializer::Data, url);
        ASSERT_TRUE(out.error);
        // Invalid marks an address refused by the client, as opposed to Network for a connection
        // that failed.
        EXPECT_EQ(out.error->kind, platform::Error::Kind::Invalid);
    }
}

TEST_F(CurlHttpClientTest, PlainHttpGoesOnlyToThisComputerWhateverTheAddressText) {
    server.set("/x", {200, "text/plain", "local"});
    // Takes the text from the last colon on, such as ":8080", so that each host spelling below can
    // be joined to the server's real port.
    const std::string port = server.url("").substr(server.url("").rfind(':'));
    // Not this computer, or a text the resolver would be asked about.
    for (const std::string host :
         {"127.0.0.08", "127.0.0.1.example", "192.0.2.2", "[::ffff:192.0.2.2]", "[::2]"}) {
        SCOPED_TRACE(host);
        const Outcome out = fetch(HttpClient::Serializer::Data, "http://" + host + port + "/x");
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->kind, platform::Error::Kind::Invalid);
    }
    EXPECT_EQ(server.hits("/x"), 0);
    // Other spellings of this computer's address are this computer.
    for (const std::string host :
         {"127.0.0.1", "localhost", "a@127.0.0.1", "127.1", "0x7f.0.0.1", "2130706433"}) {
        SCOPED_TRACE(host);
        EXPECT_TRUE(fetch(HttpClient::Serializer::Data, "http://" + host + port + "/x").response);
    }
}

TEST_F(CurlHttpClientTest, PathsAreSentAsGiven) {
    server.set("/a/../b/./c", {200, "text/plain", "as signed"});
    const Outcome out = fetch(HttpClient::Serializer::Data, server.url("/a/../b/./c"));
    ASSERT_TRUE(out.response);
    EXPECT_EQ(out.response->body, "as signed");
    // Resolving the dot segments would turn the path into /b/c, so no hit there shows it was left
    // alone.
    EXPECT_EQ(server.hits("/b/c"), 0);
}

TEST_F(CurlHttpClientTest, RedirectsOnlyToHttps) {
    server.set("/target", {200, "text/plain", "secret"});
    // A plain-http redirect, even to loopback, is not followed.
    httplib::Server redirector;
    const std::string target = server.url("/target");
    redirector.Get(
        "/r", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
    const int port = redirector.bind_to_any_port("127.0.0.1");
    std::thread t([&] { redirector.listen_after_bind(); });
    // stop() acts only on a running server, so without this wait a quick failure could leave
    // join() blocked.
    while (!redirector.is_running())
        std::this_thread::yield();
    const Outcome out =
        fetch(HttpClient::Serializer::Data, "http://127.0.0.1:" + std::to_string(port) + "/r");
    redirector.stop();
    t.join();
    EXPECT_TRUE(out.error);
    // Shows the redirect was not followed at all, rather than followed and then rejected.
    EXPECT_EQ(server.hits("/target"), 0);
}

TEST_F(CurlHttpClientTest, RefusedConnectionFailsWithoutStatus) {
    // A port that was just free: bind, note it, close.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Binding to port 0 lets the system choose a free port, and getsockname() reads back which
    // one. With the socket closed again, nothing listens there and the connection is refused.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    ::close(fd);
    const Outcome out =
        fetch(HttpClient::Serializer::Data, "http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->kind, platform::Error::Kind::Network);
}

TEST_F(CurlHttpClientTest, RequestsRunSideBySideAndDestroyingTheClientDropsAnswers) {
    TestHttpServer::Answer held{200, "text/plain", "late"};
    held.gated = true;
    server.set("/held", held);
    server.set("/quick", {200, "text/plain", "quick"});

    int delivered = 0;
    {
        HttpClient client(HttpClient::Serializer::Data, 1024);
        // Both callbacks count, so a cancellation reported as an error would be noticed as well as
        // a late answer.
        client.get(
            server.url("/held"), [&](const HttpResponse&) { ++delivered; },
            [&](const platform::Error&) { ++delivered; });
        // The second request is answered while the first is still held.
        std::string quick;
        client.get(server.url("/quick"), [&](const HttpResponse& r) { quick = r.body; }, {});
        ASSERT_TRUE(net.runUntil([&] { return !quick.empty(); }));
        EXPECT_EQ(quick, "quick");
        // The one still pending is the held request, as the quick one has finished.
        EXPECT_EQ(client.pendingCount(), 1u);
    }  // cancels the held request
    // Opened only after the client is gone, so that the answer arrives with nobody left to receive
    // it.
    server.open();
    // The condition is never true, so this runs to its time limit and gives a stray callback the
    // chance to fire.
    net.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(delivered, 0);
}

TEST_F(CurlHttpClientTest, AServerThatStopsSendingFailsAfterTheStallTime) {
    TestHttpServer::Answer silent{200, "text/plain", "never"};
    // The gate is not opened in this test, so the request can end only through the client's own
    // time limits.
    silent.gated = true;
    server.set("/silent", silent);
    HttpClient client(HttpClient::Serializer::Data, 1024);
    client.setTimeouts(5, 1);
    std::optional<platform::Error> error;
    client.get(server.url("/silent"), {}, [&](const platform::Error& e) { error = e; });
    ASSERT_TRUE(net.runUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->kind, platform::Error::Kind::Timeout);
}

TEST_F(CurlHttpClientTest, ACallbackMayReleaseItsClient) {
    server.set("/a", {200, "text/plain", "a"});
    auto client = std::make_unique<HttpClient>(HttpClient::Serializer::Data, 1024);
    bool called = false;
    client->get(server.url("/a"),
                [&](const HttpResponse&) {
                    called = true;
                    // Destroys the client while its own callback is running. This comes last
                    // because the client may own this lambda, whose captures must not be touched
                    // afterwards.
                    client.reset();
                },
                {});
    ASSERT_TRUE(net.runUntil([&] { return called; }));
    EXPECT_FALSE(client);
}

}  // namespace
}  // namespace parvonel
