/*
 * Groups players onto mpv decoders and moves them between decoders when their wishes diverge.
 * Changes of file, rate or position only schedule reconcile, which splits cores whose members
 * disagree and then places the movers on a matching core or a new one. Sound and window changes go
 * straight to the core. In the other direction, mpv events reach handleEvent, which updates the
 * core and passes times, size and status on to its members. Member lists are copied where a call
 * may run outside handlers, since those can detach players.
 */
#include "SharedDecoder.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "MpvPlayer.h"
#include "SharedPlayer.h"
#include "VideoOutput.h"
#include "platform/Platform.h"

namespace platform::real {

namespace {
// Passed to observe and handed back in reply_userdata, by which handleEvent tells the properties
// apart.
enum : std::uint64_t {
    kTimePos = 1,
    kDuration,
    kEofReached,
    kVideoWidth,
    kVideoHeight,
    kPausedForCache,
};

// Compares addresses without following them, so it can be asked about a member that a handler has
// already destroyed.
bool contains(const std::vector<SharedPlayer*>& players, const SharedPlayer* player) {
    return std::find(players.begin(), players.end(), player) != players.end();
}
}  // namespace

SharedDecoders::SharedDecoders(RunLoop& runLoop, NotificationCenter& center)
    : runLoop_(runLoop), center_(center) {}

SharedDecoders::~SharedDecoders() = default;

void SharedDecoders::add(SharedPlayer& player) {
    players_.push_back(&player);
}

// The scheduled pass at the end erases the core if this player was its last member.
void SharedDecoders::remove(SharedPlayer& player) {
    if (player.core_)
        detachMember(*player.core_, player);
    std::erase(players_, &player);
    changed(player);
}

// Several changes in one turn lead to one pass: a new file and a new rate set together reach
// reconcile as one wish.
void SharedDecoders::changed(SharedPlayer&) {
    if (scheduled_)
        return;
    scheduled_ = true;
    // The closure may run after the decoders are gone; holding them weakly makes it do nothing
    // then.
    std::weak_ptr<SharedDecoders> self = weak_from_this();
    runLoop_.post([self] {
        if (auto decoders = self.lock())
            decoders->reconcile();
    });
}

// Without a core there is nothing to tell: join hands over the output when the player gets one.
void SharedDecoders::outputChanged(SharedPlayer& player) {
    if (player.core_ && player.wid_ != 0)
        player.core_->render->setOutput(player.output());
}

void SharedDecoders::leave(SharedPlayer& player) {
    if (player.core_)
        detachMember(*player.core_, player);
}

void SharedDecoders::soundChanged(SharedPlayer& player) {
    if (player.core_)
        applySound(*player.core_);
}

// The player leaves the list before applySound, so its volume no longer counts, and loses core_
// before its status is reported, so a playing rate reads as waiting.
void SharedDecoders::detachMember(DecoderCore& core, SharedPlayer& player) {
    core.render->removeOutput(player.output().id);
    std::erase(core.members, &player);
    player.core_ = nullptr;
    applySound(core);
    player.statusMayHaveChanged();
}

void SharedDecoders::statusChanged(DecoderCore& core) {
    for (auto* member : std::vector<SharedPlayer*>(core.members)) {
        if (contains(core.members, member))
            member->statusMayHaveChanged();
    }
}

// startsOver_ is cleared before showTimes, which ignores the decoder's time while it is set.
void SharedDecoders::join(DecoderCore& core, SharedPlayer& player) {
    core.members.push_back(&player);
    player.core_ = &core;
    player.startsOver_ = false;
    player.showTimes(core.time, core.duration);
    player.showSize(core.size);
    if (player.wid_ != 0)
        core.render->setOutput(player.output());
    applySound(core);
    player.statusMayHaveChanged();
}

void SharedDecoders::applySound(DecoderCore& core) {
    // One decoder, one sound: as loud as the loudest player that is not muted.
    double gain = 0;
    for (const auto* member : core.members) {
        if (!member->muted_)
            gain = std::max(gain, static_cast<double>(member->volume_));
    }
    // Kept in hundredths so that volumes compare exactly: an mpv volume of 52.347 is stored as
    // 5234 and set as 52.34. No audible member gives -1.
    const int volume = gain > 0 ? static_cast<int>(MpvPlayer::mpvVolumeForGain(gain) * 100) : -1;
    if (volume == core.shownVolume)
        return;
    core.shownVolume = volume;
    core.session->setFlag("mute", volume < 0);
    if (volume >= 0)
        core.session->setDouble("volume", volume / 100.0);
}

DecoderCore* SharedDecoders::startCore(const std::string& path, float rate, double start) {
    auto core = std::make_unique<DecoderCore>();
    MpvSession::Options options;
    options.vo = kSharedSoftwareOutput;
    options.hwdec = "no";
    // This address stays right when the core goes into cores_, because only the owning pointer
    // moves.
    DecoderCore* raw = core.get();
    core->session = std::make_unique<MpvSession>(
        runLoop_, options, [this, raw](const mpv_event& e) { handleEvent(*raw, e); });
    if (!core->session->isValid())
        return nullptr;
    // The renderer must exist before the first file opens its video output.
    core->render = std::make_unique<SoftwareRender>(core->session->handle());
    if (!core->render->isValid())
        return nullptr;
    auto& session = *core->session;
    session.observe(kTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    session.observe(kDuration, "duration", MPV_FORMAT_DOUBLE);
    session.observe(kEofReached, "eof-reached", MPV_FORMAT_FLAG);
    session.observe(kVideoWidth, "dwidth", MPV_FORMAT_INT64);
    session.observe(kVideoHeight, "dheight", MPV_FORMAT_INT64);
    session.observe(kPausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    // Agrees with the initial shownVolume of -1, for which applySound makes no call when no member
    // is audible.
    session.setFlag("mute", true);
    if (rate > 0)
        session.setDouble("speed", rate);
    session.setFlag("pause", rate <= 0);
    if (start > 0) {
        char at[48];
        std::snprintf(at, sizeof at, "start=%.6f", start);
        session.command({"loadfile", path, "replace", at});
    } else {
        session.command({"loadfile", path, "replace"});
    }
    core->state = {path, rate};
    cores_.push_back(std::move(core));
    return raw;
}

void SharedDecoders::reconcile() {
    // Cleared first so that changes made by handlers during this pass schedule another one.
    scheduled_ = false;
    struct Mover {
        SharedPlayer* player;
        double start;
    };
    // Movers are only collected at first and placed once the cores have their new file, rate and
    // time, which canJoin compares.
    std::vector<Mover> movers;
    for (auto& core : cores_) {
        for (auto* member : std::vector<SharedPlayer*>(core->members)) {
            if (!member->wantsDecoder())
                detachMember(*core, *member);
        }
        if (core->members.empty())
            continue;
        std::vector<sharing::PlayerWish> wishes;
        for (const auto* member : core->members)
            wishes.push_back(member->wish());
        const auto plan = sharing::planCore(core->state, wishes);
        // The plan's indices refer to this order, while detachMember shortens the real list: with
        // {0} kept and {1, 2} leaving, detaching 1 would put 2 in place 1.
        const auto members = core->members;
        for (std::size_t g = 0; g < plan.groups.size(); ++g) {
            if (g == plan.keeper)
                continue;
            for (std::size_t i : plan.groups[g]) {
                // From where it was, unless it starts over.
                movers.push_back(
                    {members[i], wishes[i].fromStart ? 0.0 : core->time.value_or(0.0)});
                detachMember(*core, *members[i]);
            }
        }
        // The kept group's first wish stands for the group, and the running decoder is steered to
        // it by a load, a seek or a rate change.
        const auto& keep = wishes[plan.groups[plan.keeper].front()];
        auto& session = *core->session;
        if (keep.path != core->state.path) {
            session.command({"loadfile", keep.path, "replace"});
            core->started = false;
            core->pausedForCache = false;
            core->time = 0.0;
            // Lets the new file's end count as a change in handleEvent.
            core->atEnd = false;
        } else if (keep.fromStart) {
            session.command({"seek", "0", "absolute+exact"});
            core->time = 0.0;
            core->atEnd = false;
        }
        // A rate of 0 is expressed by pausing alone; the speed keeps its last value.
        if (keep.rate != core->state.rate) {
            if (keep.rate > 0)
                session.setDouble("speed", keep.rate);
            session.setFlag("pause", keep.rate <= 0);
        }
        core->state = {keep.path, keep.rate};
        for (auto* member : core->members)
            member->startsOver_ = false;
        statusChanged(*core);
    }
    // Players without a decoder begin at 0. Those split off above are already listed with their
    // own position and must not be listed twice.
    for (auto* player : players_) {
        if (!player->core_ && player->wantsDecoder() &&
            std::none_of(movers.begin(), movers.end(),
                         [&](const Mover& m) { return m.player == player; }))
            movers.push_back({player, 0.0});
    }
    for (const auto& mover : movers) {
        SharedPlayer& player = *mover.player;
        const auto wish = player.wish();
        DecoderCore* target = nullptr;
        // Cores started for earlier movers are in this list too, so players that left together can
        // meet again on one.
        for (auto& core : cores_) {
            if (!core->members.empty() &&
                sharing::canJoin(core->state, core->time, wish, mover.start)) {
                target = core.get();
                break;
            }
        }
        if (!target)
            target = startCore(wish.path, wish.rate, mover.start);
        // When mpv could not be started the player stays without a core, and a later pass tries
        // again.
        if (target)
            join(*target, player);
    }
    // Cores are dropped here and not in handleEvent, so a session is not destroyed by its own
    // event handler.
    std::erase_if(cores_, [](const auto& core) { return core->members.empty(); });
}

void SharedDecoders::handleEvent(DecoderCore& core, const mpv_event& event) {
    if (event.event_id == MPV_EVENT_START_FILE || event.event_id == MPV_EVENT_PLAYBACK_RESTART) {
        // A restart of the old file may still be queued behind a replace.
        core.started = event.event_id == MPV_EVENT_PLAYBACK_RESTART;
        statusChanged(core);
        return;
    }
    if (event.event_id == MPV_EVENT_END_FILE) {
        auto* end = static_cast<mpv_event_end_file*>(event.data);
        if (end && end->reason == MPV_END_FILE_REASON_ERROR)
            platform::log(std::string("Video could not be played: ") +
                          mpv_error_string(end->error));
        return;
    }
    if (event.event_id != MPV_EVENT_PROPERTY_CHANGE)
        return;
    const auto* prop = static_cast<mpv_event_property*>(event.data);
    // A property without a value becomes an empty time, a size of 0 or false.
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    auto number = [&] { return *static_cast<double*>(prop->data); };
    switch (event.reply_userdata) {
        case kTimePos:
        case kDuration:
            (event.reply_userdata == kTimePos ? core.time : core.duration) =
                has ? std::optional<Seconds>(number()) : std::nullopt;
            for (auto* member : core.members)
                member->showTimes(core.time, core.duration);
            break;
        case kVideoWidth:
        case kVideoHeight: {
            // Width and height arrive as separate events, so members can briefly see a new width
            // with the old height.
            const double v = has ? static_cast<double>(*static_cast<std::int64_t*>(prop->data)) : 0;
            (event.reply_userdata == kVideoWidth ? core.size.width : core.size.height) = v;
            for (auto* member : std::vector<SharedPlayer*>(core.members)) {
                if (contains(core.members, member))
                    member->showSize(core.size);
            }
            break;
        }
        case kPausedForCache:
            core.pausedForCache = has && *static_cast<int*>(prop->data) != 0;
            statusChanged(core);
            break;
        case kEofReached: {
            const bool eof = has && *static_cast<int*>(prop->data) != 0;
            if (eof == core.atEnd)
                break;
            core.atEnd = eof;
            if (eof)
                reachedEnd(core);
            break;
        }
        default:
            break;
    }
}

void SharedDecoders::reachedEnd(DecoderCore& core) {
    // The last reported time may fall short of the duration.
    if (core.duration)
        core.time = core.duration;
    // Observers may replace items, seek or end players: look again each time.
    for (auto* member : std::vector<SharedPlayer*>(core.members)) {
        if (!contains(core.members, member) || !member->passEnd_.report(true))
            continue;
        // Held because pausing or an observer may replace the item, and the notification must name
        // the one that ended.
        auto item = member->item_;
        member->showTimes(core.duration, core.duration);
        if (member->action_ == ActionAtItemEnd::Pause)
            member->pause();
        center_.post(kPlayerItemDidPlayToEndTimeNotification, item.get());
    }
}

}  // namespace platform::real
