#pragma once

// A local HTTP server for tests, on 127.0.0.1 and an ephemeral port, and a
// sim platform whose HTTP transport is the real one on curl.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/CurlHttpTransport.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel::testing {

class TestHttpServer {
  public:
    struct Answer {
        int status = 200;
        std::string contentType = "application/octet-stream";
        std::string body;
        bool cutOff = false;  // announce the whole body, send half, close
        bool gated = false;   // hold the answer until open() is called
    };

    TestHttpServer() {
        server_.Get(
            ".*", [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() before the accept loop runs would be lost.
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~TestHttpServer() {
        open();
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void set(const std::string& path, Answer answer) {
        std::lock_guard lock(mutex_);
        answers_[path] = std::move(answer);
    }
    int hits(const std::string& path) const {
        std::lock_guard lock(mutex_);
        auto it = hits_.find(path);
        return it == hits_.end() ? 0 : it->second;
    }
    // Releases gated answers.
    void open() {
        {
            std::lock_guard lock(mutex_);
            gateOpen_ = true;
        }
        gate_.notify_all();
    }

  private:
    void serve(const httplib::Request& req, httplib::Response& res) {
        Answer answer;
        {
            std::unique_lock lock(mutex_);
            ++hits_[req.path];
            auto it = answers_.find(req.path);
            if (it == answers_.end()) {
                res.status = 404;
                return;
            }
            answer = it->second;
            if (answer.gated)
                gate_.wait(lock, [this] { return gateOpen_; });
        }
        res.status = answer.status;
        if (!answer.cutOff) {
            res.set_content(answer.body, answer.contentType);
            return;
        }
        const std::string body = answer.body;
        res.set_content_provider(body.size(), answer.contentType,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                     if (offset >= body.size() / 2)
                                         return false;  // drops the connection
                                     sink.write(body.data(), body.size() / 2);
                                     return true;
                                 });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable gate_;
    bool gateOpen_ = false;
    std::map<std::string, Answer> answers_;
    std::map<std::string, int> hits_;
};

// The sim platform (virtual time for timers) with the real transport.
struct RealNetwork {
    platform::sim::SimPlatform sim;
    RealNetwork() {
        sim.replaceHttpTransport(
            std::make_unique<platform::real::CurlHttpTransport>(sim.mainRunLoop()));
    }
    // Runs posted work until done() holds; false after `limit` seconds of wall-clock time.
    bool runUntil(const std::function<bool()>& done, double limit = 20) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        for (;;) {
            sim.runPending();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

}  // namespace parvonel::testing
