/*
 * Draws mpv's frames in software into any number of X windows from a thread of its own. The main
 * thread changes the list of outputs and mpv's callback announces frames; both only set flags
 * under the mutex and wake the thread. The thread takes a copy of the list, renders once per
 * window size, copies the picture to the other windows of that size with their veils, and presents
 * it. The presenters belong to the thread alone, so a changed or removed output takes effect there
 * at its next turn.
 */
#include "SoftwareRender.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "XShmPresenter.h"
#include "platform/Platform.h"

namespace platform::real {

namespace {
// What mpv renders into when no window shows the picture: playback waits for
// each frame to be taken, so a hidden player must still take them, cheaply.
constexpr int kScratchSize = 16;

// Four bytes per pixel, the last of them padding. The parameters point at locals, which suffices
// because they are used only during the call.
bool renderInto(mpv_render_context* context, std::uint8_t* pixels, int width, int height,
                std::size_t stride) {
    int size[2] = {width, height};
    char format[] = "bgr0";
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},      {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride}, {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(context, params) >= 0;
}
}  // namespace

// Both buffers need the same stride, since whole rows are copied with any padding. They may be the
// same buffer: each byte is read before it is written.
void copyWithVeil(const std::uint8_t* from, std::uint8_t* to, std::size_t stride, int rows,
                  double veil) {
    const std::size_t bytes = stride * static_cast<std::size_t>(rows);
    // The veil becomes a share out of 256: a veil of 0.25 keeps 192, so a byte of 200 turns into
    // 200 * 192 / 256 = 150. A veil of 0.001 rounds to 256 and is a plain copy.
    const auto keep = static_cast<unsigned>(std::lround((1.0 - std::clamp(veil, 0.0, 1.0)) * 256));
    if (keep >= 256) {
        if (from != to)
            std::memcpy(to, from, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i)
        to[i] = static_cast<std::uint8_t>((from[i] * keep) >> 8);
}

// Sets bytes 3, 7, 11 and so on, the fourth of each pixel.
void makeOpaque(std::uint8_t* pixels, std::size_t stride, int rows) {
    const std::size_t bytes = stride * static_cast<std::size_t>(rows);
    for (std::size_t i = 3; i < bytes; i += 4)
        pixels[i] = 0xff;
}

// On failure context_ stays null and no thread is started, which the destructor relies on to
// return early.
SoftwareRender::SoftwareRender(mpv_handle* handle) {
    if (!handle)
        return;
    char api[] = MPV_RENDER_API_TYPE_SW;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&context_, handle, params) < 0) {
        platform::log("mpv's software renderer could not be started");
        context_ = nullptr;
        return;
    }
    // Frames shown per window, with the monotonic time, once a second: for
    // the benchmark, in a file of the caller's.
    if (const char* stats = std::getenv("PARVONEL_RENDER_STATS"); stats && *stats)
        statsFile_ = stats;
    // An update that arrives before the thread runs is not lost: it stays in frameUpdate_ until
    // the first wait looks at it.
    mpv_render_context_set_update_callback(context_, &SoftwareRender::update, this);
    thread_ = std::thread([this] { run(); });
}

SoftwareRender::~SoftwareRender() {
    if (!context_)
        return;
    // The order matters: first mpv stops calling into this object, then the thread ends, and only
    // then is the context freed, because run uses it until it returns.
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wakeup_.notify_one();
    thread_.join();
    mpv_render_context_free(context_);
}

// mpv calls this from threads of its own and allows no mpv calls inside it, so it only leaves a
// flag for run.
void SoftwareRender::update(void* self) {
    auto* render = static_cast<SoftwareRender*>(self);
    {
        std::lock_guard lock(render->mutex_);
        render->frameUpdate_ = true;
    }
    render->wakeup_.notify_one();
}

void SoftwareRender::wake(bool configChanged) {
    {
        std::lock_guard lock(mutex_);
        configChanged_ = configChanged_ || configChanged;
    }
    wakeup_.notify_one();
}

// An output equal to the stored one returns without waking the thread, so repeated calls cost no
// redraw.
void SoftwareRender::setOutput(const Output& output) {
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(outputs_.begin(), outputs_.end(),
                               [&](const Output& o) { return o.id == output.id; });
        if (it == outputs_.end())
            outputs_.push_back(output);
        else if (*it == output)
            return;
        else
            *it = output;
        configChanged_ = true;
    }
    wakeup_.notify_one();
}

// Only the entry goes here; the thread destroys the matching presenter when it sees the change.
void SoftwareRender::removeOutput(std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        std::erase_if(outputs_, [&](const Output& o) { return o.id == id; });
        configChanged_ = true;
    }
    wakeup_.notify_one();
}

void SoftwareRender::run() {
    ShmConnection connection;
    if (!connection.isValid())
        platform::log("The X server offers no shared-memory images: no video is shown");
    std::map<std::uint64_t, std::unique_ptr<XShmPresenter>> presenters;
    std::map<std::uint64_t, std::uint64_t> shown;  // frames per output
    std::vector<std::uint8_t> scratch(kScratchSize * kScratchSize * 4);
    bool haveFrame = false;
    auto lastStats = std::chrono::steady_clock::now();
    for (;;) {
        std::vector<Output> outputs;
        bool frameUpdate = false;
        bool configChanged = false;
        {
            std::unique_lock lock(mutex_);
            // The flags are tested rather than the wakeup itself, so a notice sent while the
            // thread was drawing is still seen.
            wakeup_.wait(lock, [&] { return stop_ || frameUpdate_ || configChanged_; });
            if (stop_)
                break;
            // Flags and list are taken together and the lock is released before drawing, so
            // setOutput never waits for a render.
            frameUpdate = std::exchange(frameUpdate_, false);
            configChanged = std::exchange(configChanged_, false);
            outputs = outputs_;
        }
        // Several updates may have merged into one flag; mpv is asked whether there really is a
        // new frame to draw.
        const bool newFrame =
            frameUpdate && (mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME);
        // Once true it stays true: before the first frame a changed output has no picture to
        // redraw.
        haveFrame = haveFrame || newFrame;
        if (configChanged) {
            // A presenter is fixed to its window and size, so a difference in either drops it and
            // the next drawing makes a new one. A change of veil or visibility keeps it.
            std::erase_if(presenters, [&](const auto& entry) {
                auto it = std::find_if(outputs.begin(), outputs.end(),
                                       [&](const Output& o) { return o.id == entry.first; });
                return it == outputs.end() || it->window != entry.second->window() ||
                       it->width != entry.second->width() || it->height != entry.second->height();
            });
        }
        connection.drain();
        // A changed output redraws the current picture, so a new veil or size shows even while
        // playback is paused.
        if (!newFrame && !(configChanged && haveFrame))
            continue;

        // One render per size of the windows shown; the others of that size copy it.
        std::vector<bool> done(outputs.size(), false);
        bool rendered = false;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            if (done[i] || !outputs[i].visible || outputs[i].window == 0)
                continue;
            std::vector<std::size_t> group;
            // Windows of 640x360, 320x180 and 640x360 form two groups, {0, 2} and {1}, and so need
            // two renders instead of three.
            for (std::size_t j = i; j < outputs.size(); ++j) {
                if (!done[j] && outputs[j].visible && outputs[j].window != 0 &&
                    outputs[j].width == outputs[i].width && outputs[j].height == outputs[i].height)
                    group.push_back(j);
            }
            struct Target {
                XShmPresenter* presenter;
                double veil;
                std::uint64_t id;
            };
            std::vector<Target> targets;
            for (std::size_t j : group) {
                done[j] = true;
                auto& presenter = presenters[outputs[j].id];
                if (!presenter)
                    presenter = std::make_unique<XShmPresenter>(
                        connection, outputs[j].window, outputs[j].width, outputs[j].height);
                if (presenter->isValid())
                    targets.push_back({presenter.get(), outputs[j].veil, outputs[j].id});
            }
            // With no usable presenter the group is skipped; if that holds for all groups, the
            // scratch render below takes the frame.
            if (targets.empty())
                continue;
            XShmPresenter& lead = *targets.front().presenter;
            std::uint8_t* first = lead.backPixels();
            if (!renderInto(context_, first, lead.width(), lead.height(), lead.stride()))
                continue;
            rendered = true;
            // The copies first, from the clear picture; the first window's veil last.
            for (std::size_t k = 1; k < targets.size(); ++k)
                copyWithVeil(first, targets[k].presenter->backPixels(), lead.stride(),
                             lead.height(), targets[k].veil);
            copyWithVeil(first, first, lead.stride(), lead.height(), targets.front().veil);
            for (const auto& target : targets) {
                // The padding byte has no set value after a render and is scaled by the veil, so a
                // window with an alpha channel could turn see-through without this.
                if (target.presenter->hasAlpha())
                    makeOpaque(target.presenter->backPixels(), lead.stride(), lead.height());
                target.presenter->present();
                ++shown[target.id];
            }
        }
        // Only a new frame has to be taken; a mere change of outputs leaves playback waiting for
        // nothing.
        if (!rendered && newFrame)
            renderInto(context_, scratch.data(), kScratchSize, kScratchSize, kScratchSize * 4);
        // xcb collects requests, so the pictures presented above might otherwise stay in its
        // buffer.
        xcb_flush(connection.get());
        // Redraws of an old frame are not reported, since mpv counts these as frames shown.
        if (newFrame)
            mpv_render_context_report_swap(context_);
        // Checked only after a drawing turn, so nothing is written while playback stands still.
        // The counts are running totals and include redraws.
        if (!statsFile_.empty() &&
            std::chrono::steady_clock::now() - lastStats > std::chrono::seconds(1)) {
            lastStats = std::chrono::steady_clock::now();
            if (auto* file = std::fopen(statsFile_.c_str(), "a")) {
                const double now =
                    std::chrono::duration<double>(lastStats.time_since_epoch()).count();
                for (const auto& [id, frames] : shown)
                    std::fprintf(file, "%p %llu %llu %.3f\n", static_cast<void*>(this),
                                 static_cast<unsigned long long>(id),
                                 static_cast<unsigned long long>(frames), now);
                std::fclose(file);
            }
        }
    }
    // The presenters were built on the connection, so they go while it is still open.
    presenters.clear();
}

}  // namespace platform::real
