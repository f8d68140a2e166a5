/*
 * Checks the calculations and decisions behind several players sharing one decoder: where the
 * picture goes, which players may stay together, who may join a running decoder, and how often the
 * end of a pass is told. The functions are called directly with plain values, so no platform or
 * video is needed. Each test walks a table and names the failing row in its message.
 */
#include <gtest/gtest.h>

#include "platform/SharedPlayback.h"

using namespace platform;
using namespace platform::sharing;

namespace {

TEST(SharedPlayback, FitAndCoverPlaceThePictureCentred) {
    const Rect screen{0, 0, 1920, 1080};
    struct Case {
        Rect bounds;
        Size picture;
        // Fit uses the smaller of the two scales. 640x480 on the screen gives min(3, 2.25) = 2.25,
        // so 1440x1080 with (1920 - 1440) / 2 = 240 on the left. Results are whole numbers:
        // 1080x1920 scales to 607.5 wide and is expected as 608.
        Rect fit;
        // Cover uses the larger scale and may start outside the bounds. 640x480 gives 3, so
        // 1920x1440 with (1080 - 1440) / 2 = -180 at the top.
        Rect cover;
    } cases[] = {
        {screen, {1920, 1080}, screen, screen},
        {screen, {640, 480}, {240, 0, 1440, 1080}, {0, -180, 1920, 1440}},
        {screen, {1920, 800}, {0, 140, 1920, 800}, {-336, 0, 2592, 1080}},
        {screen, {1080, 1920}, {656, 0, 608, 1080}, {0, -1167, 1920, 3413}},
        {{1920, 0, 1920, 1080}, {3840, 2160}, {1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
        {screen, {0, 0}, screen, screen},  // size not known yet
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedRect(c.bounds, c.picture), c.fit)
            << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(coverRect(c.bounds, c.picture), c.cover)
            << c.picture.width << "x" << c.picture.height;
    }
}

TEST(SharedPlayback, PlayersThatDivergeLeaveTheDecoder) {
    const CoreState core{"/a.mp4", 1};
    // Matches the core's file and rate and asks for no seek, so a player with this wish can stay
    // on the decoder as it is.
    const PlayerWish same{"/a.mp4", 1, false};
    const PlayerWish paused{"/a.mp4", 0, false};
    const PlayerWish other{"/b.mp4", 1, true};
    const PlayerWish faster{"/a.mp4", 2, false};
    const PlayerWish seek{"/a.mp4", 1, true};
    struct Case {
        const char* what;
        std::vector<PlayerWish> wishes;
        // Groups hold indexes into wishes, ordered by their first member. Players with equal
        // wishes stay together even when that wish differs from the core.
        std::vector<std::vector<std::size_t>> groups;
        // An index into groups, not into wishes. A group that matches the core comes first; with
        // none matching, the larger group wins, and a tie goes to the earlier one.
        std::size_t keeper;
    } cases[] = {
        {"all alike", {same, same}, {{0, 1}}, 0},
        {"one pauses", {same, paused}, {{0}, {1}}, 0},
        {"the first pauses", {paused, same}, {{0}, {1}}, 1},
        {"all pause together", {paused, paused}, {{0, 1}}, 0},
        {"another video", {same, other}, {{0}, {1}}, 0},
        {"another rate", {faster, same}, {{0}, {1}}, 1},
        {"one seeks", {seek, same}, {{0}, {1}}, 1},
        {"all seek at the end of a pass", {seek, seek}, {{0, 1}}, 0},
        {"the larger group keeps it", {other, seek, seek}, {{0}, {1, 2}}, 1},
        {"equal groups: the first", {other, paused}, {{0}, {1}}, 0},
    };
    for (const auto& c : cases) {
        const auto plan = planCore(core, c.wishes);
        EXPECT_EQ(plan.groups, c.groups) << c.what;
        EXPECT_EQ(plan.keeper, c.keeper) << c.what;
    }
}

TEST(SharedPlayback, OnlyADecoderNearItsStartTakesPlayers) {
    const CoreState core{"/a.mp4", 1};
    struct Case {
        const char* what;
        // Empty while the decoder has no position yet, which still allows a join.
        std::optional<double> coreTime;
        PlayerWish wish;
        double start;
        bool joins;
    } cases[] = {
        {"still opening", std::nullopt, {"/a.mp4", 1, true}, 0, true},
        {"a moment in", 0.4, {"/a.mp4", 1, true}, 0, true},
        {"well under way", 12, {"/a.mp4", 1, true}, 0, false},
        {"from the middle", 0, {"/a.mp4", 1, false}, 12, false},
        {"another file", 0, {"/b.mp4", 1, true}, 0, false},
        {"paused", 0, {"/a.mp4", 0, true}, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canJoin(core, c.coreTime, c.wish, c.start), c.joins) << c.what;
}

TEST(SharedPlayback, OneEndNotificationPerPass) {
    // 'e' the decoder reports its end, 'p' it plays again, 'r' the player starts over.
    struct Case {
        const char* events;
        int told;
    } cases[] = {
        {"e", 1},   {"ee", 1}, {"epe", 1}, {"epre", 2},
        {"ere", 2}, {"p", 0},  {"rre", 1}, {"erepre", 3},
    };
    for (const auto& c : cases) {
        // Each row needs a new PassEnd, because it remembers whether the current pass was already
        // told. In "epre" the first end counts, playing again does not clear it, the restart does,
        // and the second end makes two.
        PassEnd end;
        int told = 0;
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'r')
                end.restart();
            else
                told += end.report(*e == 'e') ? 1 : 0;
        }
        EXPECT_EQ(told, c.told) << c.events;
    }
}

}  // namespace
