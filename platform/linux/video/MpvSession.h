#pragma once

#include <mpv/client.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"

namespace platform::real {

// One libmpv handle, configured for playing local files inside a window of
// ours and nothing else. Every command and property change is asynchronous so
// that the main thread never waits for mpv; events are drained on the main run
// loop, woken by mpv's wakeup callback. Main thread only (except the wakeup).
class MpvSession {
  public:
    struct Options {
        std::int64_t wid = 0;        // window to draw into (0: none)
        std::string vo = "gpu,x11";  // video outputs, in order of preference
        std::string hwdec = "auto-safe";
    };
    using EventHandler = std::function<void(const mpv_event&)>;

    MpvSession(RunLoop& runLoop, const Options& options, EventHandler handler);
    ~MpvSession();
    MpvSession(const MpvSession&) = delete;
    MpvSession& operator=(const MpvSession&) = delete;

    bool isValid() const { return handle_ != nullptr; }
    mpv_handle* handle() const { return handle_; }

    // A command as an argument array (never a string that mpv would parse).
    void command(const std::vector<std::string>& args);
    // A command with named arguments: string, integer and double values.
    struct NamedArg {
        std::string name;
        std::string text;
        std::int64_t integer = 0;
        enum class Kind { Text, Integer } kind = Kind::Text;
    };
    void commandNamed(const std::vector<NamedArg>& args);
    void setFlag(const char* name, bool value);
    void setDouble(const char* name, double value);
    void setString(const char* name, const std::string& value);
    void observe(std::uint64_t id, const char* name, mpv_format format);

    // Handles every queued event now (tests and shutdown use it).
    void drainEvents();

  private:
    // Outlives the session for closures already posted to the run loop.
    struct Link {
        MpvSession* session = nullptr;  // main thread only
        std::atomic<bool> drainPending{false};
        RunLoop* runLoop = nullptr;
    };
    static void wakeup(void* context);

    mpv_handle* handle_ = nullptr;
    EventHandler handler_;
    std::shared_ptr<Link> link_;
    // Keeps the wakeup context alive as long as mpv may call it.
    std::unique_ptr<std::shared_ptr<Link>> wakeupContext_;
};

}  // namespace platform::real
