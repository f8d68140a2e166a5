#include "MpvSession.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Platform.h"

namespace platform::real {

namespace {
void setOption(mpv_handle* h, const char* name, const char* value) {
    if (mpv_set_option_string(h, name, value) < 0)
        platform::log(std::string("mpv option ") + name + " refused");
}
}  // namespace

MpvSession::MpvSession(RunLoop& runLoop, const Options& options, EventHandler handler)
    : handler_(std::move(handler)), link_(std::make_shared<Link>()) {
    // libmpv refuses to start unless numbers are formatted the C way; Qt has
    // set the locale from the environment by now.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_) {
        platform::log("mpv could not be created");
        return;
    }
    // Nothing from the user's mpv set-up, no scripts, no network helpers, no
    // keys or mouse of its own, no terminal, and the screen may blank.
    static const std::pair<const char*, const char*> kFixed[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"cursor-autohide", "no"},
        {"osc", "no"},
        // The built-in Lua scripts (statistics, console, profiles) each run
        // a Lua state of their own; a wallpaper uses none of them.
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"terminal", "no"},
        {"stop-screensaver", "no"},
        {"idle", "yes"},
        {"force-window", "no"},
        {"keep-open", "yes"},
        {"keep-open-pause", "no"},
        // Half the playing CPU is the picture conversion: one conversion
        // thread gives the same picture for less. Fewer than four decoder
        // threads drop frames of 4K videos on a busy machine.
        {"zimg-threads", "1"},
        {"vd-lavc-threads", "4"},
        {"audio-display", "no"},
        {"volume-max", "100"},
        {"load-unsafe-playlists", "no"},
        // A streamed clip comes from the address as given, over a checked
        // certificate: FFmpeg checks none by default and would follow a
        // redirect from https to plain http.
        {"tls-verify", "yes"},
        {"stream-lavf-o", "max_redirects=0"},
        {"access-references", "no"},
        {"pause", "yes"},
    };
    for (const auto& [name, value] : kFixed)
        setOption(handle_, name, value);
    setOption(handle_, "vo", options.vo.c_str());
    setOption(handle_, "hwdec", options.hwdec.c_str());
    // Certificates of another authority than the system's, for tests with a
    // server of their own.
    if (const char* caFile = std::getenv("PARVONEL_TLS_CA_FILE"); caFile && *caFile)
        setOption(handle_, "tls-ca-file", caFile);
    // A log of this handle for diagnosis, when asked for.
    if (const char* logFile = std::getenv("PARVONEL_MPV_LOG"); logFile && *logFile)
        setOption(handle_, "log-file", logFile);
    // A socket of this handle in the given folder, when asked, where tests
    // read the player's properties (the folder must be the caller's own).
    if (const char* folder = std::getenv("PARVONEL_MPV_IPC_DIR"); folder && *folder) {
        const std::string socket = std::string(folder) + "/mpv-" +
                                   std::to_string(reinterpret_cast<std::uintptr_t>(handle_)) +
                                   ".sock";
        setOption(handle_, "input-ipc-server", socket.c_str());
    }
    if (options.wid != 0) {
        const std::string wid = std::to_string(options.wid);
        setOption(handle_, "wid", wid.c_str());
    }
    if (mpv_initialize(handle_) < 0) {
        platform::log("mpv could not be initialised");
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        return;
    }
    link_->session = this;
    link_->runLoop = &runLoop;
    wakeupContext_ = std::make_unique<std::shared_ptr<Link>>(link_);
    mpv_set_wakeup_callback(handle_, &MpvSession::wakeup, wakeupContext_.get());
}

MpvSession::~MpvSession() {
    link_->session = nullptr;
    if (!handle_)
        return;
    // After this returns mpv calls no wakeup of ours any more.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    mpv_terminate_destroy(handle_);
}

void MpvSession::wakeup(void* context) {
    // On an mpv thread: post one drain at a time to the main run loop.
    auto link = *static_cast<std::shared_ptr<Link>*>(context);
    if (link->drainPending.exchange(true))
        return;
    link->runLoop->post([link] {
        link->drainPending = false;
        if (link->session)
            link->session->drainEvents();
    });
}

void MpvSession::drainEvents() {
    if (!handle_)
        return;
    auto link = link_;  // the handler may destroy this session
    for (;;) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            return;
        if (event->event_id == MPV_EVENT_SHUTDOWN)
            return;
        if (handler_)
            handler_(*event);
        if (!link->session)
            return;
    }
}

void MpvSession::command(const std::vector<std::string>& args) {
    if (!handle_)
        return;
    std::vector<const char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    mpv_command_async(handle_, 0, argv.data());
}

void MpvSession::commandNamed(const std::vector<NamedArg>& args) {
    if (!handle_)
        return;
    std::vector<mpv_node> values(args.size());
    std::vector<char*> keys(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        keys[i] = const_cast<char*>(args[i].name.c_str());
        if (args[i].kind == NamedArg::Kind::Integer) {
            values[i].format = MPV_FORMAT_INT64;
            values[i].u.int64 = args[i].integer;
        } else {
            values[i].format = MPV_FORMAT_STRING;
            values[i].u.string = const_cast<char*>(args[i].text.c_str());
        }
    }
    mpv_node_list list{};
    list.num = static_cast<int>(args.size());
    list.values = values.data();
    list.keys = keys.data();
    mpv_node node{};
    node.format = MPV_FORMAT_NODE_MAP;
    node.u.list = &list;
    // libmpv copies the node before returning.
    mpv_command_node_async(handle_, 0, &node);
}

void MpvSession::setFlag(const char* name, bool value) {
    if (!handle_)
        return;
    int flag = value ? 1 : 0;
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvSession::setDouble(const char* name, double value) {
    if (!handle_)
        return;
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvSession::setString(const char* name, const std::string& value) {
    if (!handle_)
        return;
    const char* text = value.c_str();
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_STRING, &text);
}

void MpvSession::observe(std::uint64_t id, const char* name, mpv_format format) {
    if (handle_)
        mpv_observe_property(handle_, id, name, format);
}

}  // namespace platform::real
