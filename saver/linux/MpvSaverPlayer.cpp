#include "saver/linux/MpvSaverPlayer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kovra::real {

namespace {
constexpr std::uint64_t kEofReached = 1;

void setOption(mpv_handle* h, const char* name, const char* value) {
    if (mpv_set_option_string(h, name, value) < 0)
        std::fprintf(stderr, "KovraScreenSaver: mpv option %s refused\n", name);
}
}  // namespace

MpvSaverPlayer::~MpvSaverPlayer() {
    detach();
}

void MpvSaverPlayer::attach(std::uint32_t window) {
    detach();
    // libmpv will not start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    handle_ = mpv_create();
    if (!handle_) {
        std::fprintf(stderr, "KovraScreenSaver: mpv could not be created\n");
        return;
    }
    // Local files only, nothing from the user's mpv set-up, no scripts, no
    // network helpers, no keys or mouse of its own, and the screen may blank.
    static const std::pair<const char*, const char*> kFixed[] = {
        {"config", "no"},
        {"load-scripts", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"ytdl", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"input-cursor", "no"},
        {"cursor-autohide", "always"},
        {"osc", "no"},
        {"terminal", "no"},
        {"stop-screensaver", "no"},
        {"load-unsafe-playlists", "no"},
        {"access-references", "no"},
        {"idle", "yes"},
        {"force-window", "no"},
        // The end of a pass keeps the last frame and reports eof-reached; the
        // module decides what follows.
        {"keep-open", "yes"},
        {"keep-open-pause", "no"},
        // Aspect fill on black.
        {"keepaspect", "yes"},
        {"panscan", "1.0"},
        {"background", "#000000"},
        {"audio-display", "no"},
        {"hwdec", "auto-safe"},
        {"vd-lavc-threads", "4"},
    };
    for (const auto& [name, value] : kFixed)
        setOption(handle_, name, value);
    const char* vo = std::getenv("KOVRA_SCREENSAVER_VO");
    setOption(handle_, "vo", vo && *vo ? vo : "gpu,x11");
    setOption(handle_, "wid", std::to_string(window).c_str());
    setOption(handle_, "pause", playing_ ? "no" : "yes");
    setOption(handle_, "mute", muted_ ? "yes" : "no");
    if (mpv_initialize(handle_) < 0) {
        std::fprintf(stderr, "KovraScreenSaver: mpv could not be initialised\n");
        mpv_terminate_destroy(handle_);
        handle_ = nullptr;
        return;
    }
    mpv_observe_property(handle_, kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    link_ = std::make_shared<Link>();
    link_->player = this;
    wakeupContext_ = std::make_unique<std::shared_ptr<Link>>(link_);
    mpv_set_wakeup_callback(handle_, &MpvSaverPlayer::wakeup, wakeupContext_.get());
    load();
}

void MpvSaverPlayer::detach() {
    if (!handle_)
        return;
    link_->player = nullptr;
    // Once this returns mpv calls no wakeup of ours any more.
    mpv_set_wakeup_callback(handle_, nullptr, nullptr);
    mpv_terminate_destroy(handle_);
    handle_ = nullptr;
    wakeupContext_.reset();
    link_.reset();
}

void MpvSaverPlayer::wakeup(void* context) {
    // On an mpv thread: one drain at a time, posted to the main thread.
    auto link = *static_cast<std::shared_ptr<Link>*>(context);
    if (link->drainPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [link] {
            link->drainPending = false;
            if (link->player)
                link->player->drainEvents();
        },
        Qt::QueuedConnection);
}

void MpvSaverPlayer::drainEvents() {
    auto link = link_;  // the end handler may replace or end this player's mpv
    while (handle_ && link->player) {
        mpv_event* event = mpv_wait_event(handle_, 0);
        if (!event || event->event_id == MPV_EVENT_NONE || event->event_id == MPV_EVENT_SHUTDOWN)
            return;
        if (event->event_id == MPV_EVENT_START_FILE) {
            ++loadsStarted_;
        } else if (event->event_id == MPV_EVENT_PROPERTY_CHANGE &&
                   event->reply_userdata == kEofReached) {
            auto* property = static_cast<mpv_event_property*>(event->data);
            const bool ended =
                property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data) != 0;
            if (ended && item_ && loadsStarted_ >= loadsAsked_ && onEnd_) {
                // The handler may set a new handler while it runs.
                const EndHandler handler = onEnd_;
                handler(itemId_);
            }
        }
    }
}

void MpvSaverPlayer::command(std::initializer_list<const char*> args) {
    if (!handle_)
        return;
    std::vector<const char*> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(handle_, 0, argv.data());
}

void MpvSaverPlayer::setFlag(const char* name, bool value) {
    if (!handle_)
        return;
    int flag = value ? 1 : 0;
    mpv_set_property_async(handle_, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvSaverPlayer::load() {
    if (!handle_)
        return;
    if (item_) {
        ++loadsAsked_;
        command({"loadfile", item_->c_str(), "replace"});
    } else {
        command({"stop"});
    }
}

void MpvSaverPlayer::play() {
    playing_ = true;
    setFlag("pause", false);
}

void MpvSaverPlayer::pause() {
    playing_ = false;
    setFlag("pause", true);
}

void MpvSaverPlayer::replaceCurrentItem(const std::optional<std::string>& path) {
    // Only absolute local paths reach mpv: anything else could name a URL.
    if (path && (path->empty() || path->front() != '/'))
        item_.reset();
    else
        item_ = path;
    ++itemId_;
    load();
}

std::optional<SaverPlayer::ItemId> MpvSaverPlayer::currentItem() const {
    return item_ ? std::optional<ItemId>(itemId_) : std::nullopt;
}

void MpvSaverPlayer::seekToZero(ItemId item) {
    if (item_ && item == itemId_)
        command({"seek", "0", "absolute+exact"});
}

void MpvSaverPlayer::setMuted(bool muted) {
    muted_ = muted;
    setFlag("mute", muted);
}

std::optional<bool> MpvSaverPlayer::mutedInMpv() const {
    if (!handle_)
        return std::nullopt;
    int flag = 0;
    if (mpv_get_property(handle_, "mute", MPV_FORMAT_FLAG, &flag) < 0)
        return std::nullopt;
    return flag != 0;
}

}  // namespace kovra::real
