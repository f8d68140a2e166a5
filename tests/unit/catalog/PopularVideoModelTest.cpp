/*
 * Tests one catalog record: how it is read from JSON, which object key it gives for the chosen
 * route, which tag line it shows, and which names and folders it accepts. Records come either from
 * JSON through record() or from the setters. The route lives in the shared preferences and the
 * language in the sim platform, so both are set right before the value that depends on them is
 * read.
 */
#include <gtest/gtest.h>

#include "core/settings/PreferencesModel.h"
#include "library/catalog/PopularVideoModel.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

class PopularVideoModelTest : public ::testing::Test {
  protected:
    static PopularVideoModel record(const char* json) {
        // A refused record fails the test here, and value_or then supplies a default one so that
        // the caller can go on without reading an empty optional. Text that is not JSON makes
        // parse throw instead.
        auto r = PopularVideoModel::fromJSON(nlohmann::json::parse(json));
        EXPECT_TRUE(r) << json;
        return r.value_or(PopularVideoModel{});
    }
    static void useRoute(bool hongkong) {
        PreferencesModel::sharedInstance().setRounteLine(hongkong ? 0 : 1);
    }

    platform::sim::SimPlatform sim;
};

TEST_F(PopularVideoModelTest, EmptyElementHasTheDefaults) {
    const PopularVideoModel r = record("{}");
    EXPECT_EQ(r.videoName(), "");
    EXPECT_EQ(r.category(), "1");
    EXPECT_EQ(r.isWidescreen(), 0);
    EXPECT_FALSE(r.isFourK() || r.isLooped() || r.hasAudio() || r.isPopular() || r.isAtWork() ||
                 r.isExclusive());
    EXPECT_EQ(r.engTag(), "");
    EXPECT_EQ(r.chinaTag(), "");
    EXPECT_EQ(r.videoPathHongkong(), "Tavrelle/CollectionVideos/Videos/");
    EXPECT_EQ(r.videoPathHangzhou(), "Tavrelle/CollectionVideos/Videos/");
}

TEST_F(PopularVideoModelTest, ReadsEveryKeyWithTheConventionsConversions) {
    // The types are mixed on purpose: a number becomes the category string "7", the string "2"
    // becomes the number 2, and flags accept both true and 1. A key the model does not know is
    // ignored.
    const PopularVideoModel r = record(R"({"video_name":"3_1.mp4","video_path_hongkong":"hk/",
        "video_path_hangzhou":"hz/","category":7,"is_four_k":true,"is_widescreen":"2",
        "is_looped":1,"eng_tag":"Space,Stars","china_tag":"太空,星空","has_audio":1,
        "is_popular":1,"is_at_work":1,"is_exclusive":1,"unknown_key":[1]})");
    EXPECT_EQ(r.videoName(), "3_1.mp4");
    EXPECT_EQ(r.videoPathHongkong(), "hk/");
    EXPECT_EQ(r.videoPathHangzhou(), "hz/");
    EXPECT_EQ(r.category(), "7");
    EXPECT_EQ(r.isWidescreen(), 2);
    EXPECT_TRUE(r.isFourK() && r.isLooped() && r.hasAudio() && r.isPopular() && r.isAtWork() &&
                r.isExclusive());
    EXPECT_EQ(r.chinaTag(), "太空,星空");
    EXPECT_EQ(nlohmann::json(r.toJSON())["is_widescreen"], 2);

    // An array where a string belongs refuses the whole record instead of leaving the field at its
    // default; a value that is no object is refused too.
    EXPECT_FALSE(PopularVideoModel::fromJSON(nlohmann::json::parse(R"({"eng_tag":["a"]})")));
    EXPECT_FALSE(PopularVideoModel::fromJSON(nlohmann::json::parse("[]")));
}

TEST_F(PopularVideoModelTest, VideoKeyFollowsTheRouteAtEveryCall) {
    struct Case {
        const char* json;
        const char* hongkongKey;
        const char* mainlandKey;
    };
    // An empty or absent folder falls back to the default one. Folder and name are joined with
    // single slashes, so "x//y///" and "a.mp4" give "x/y/a.mp4". Without a name only the folder is
    // left, with no slash at its end.
    const Case cases[] = {
        {R"({"video_name":"a.mp4"})", "Tavrelle/CollectionVideos/Videos/a.mp4",
         "Tavrelle/CollectionVideos/Videos/a.mp4"},
        {R"({"video_name":"a.mp4","video_path_hongkong":"HK/Videos"})", "HK/Videos/a.mp4",
         "Tavrelle/CollectionVideos/Videos/a.mp4"},
        {R"({"video_name":"a.mp4","video_path_hangzhou":"x//y///","video_path_hongkong":""})",
         "Tavrelle/CollectionVideos/Videos/a.mp4", "x/y/a.mp4"},
        {R"({"video_path_hongkong":"HK/"})", "HK", "Tavrelle/CollectionVideos/Videos"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // One record serves both routes, so a key worked out once while reading the JSON would
        // fail the second check.
        const PopularVideoModel r = record(c.json);
        useRoute(true);
        EXPECT_EQ(r.videoObjectKey(), c.hongkongKey);
        useRoute(false);
        EXPECT_EQ(r.videoObjectKey(), c.mainlandKey);
    }
}

TEST_F(PopularVideoModelTest, TagLineHasOneSizeTagAndTheLocalizedLoop) {
    struct Case {
        std::int64_t widescreen;
        bool fourK;
        bool looped;
        const char* english;
        const char* chinese;
    };
    // At most one size tag is shown, and a wide format wins over 4K: widescreen 2 with 4K gives
    // only "(32:9)". The unknown value 3 counts as not wide, so 4K shows again. With no tag at all
    // the brackets are left out too.
    const Case cases[] = {
        {0, false, false, "", ""},
        {0, true, false, "(4K)", "(4K)"},
        {0, false, true, "(Loop)", "(循环)"},
        {1, true, true, "(21:9, Loop)", "(21:9, 循环)"},
        {2, true, false, "(32:9)", "(32:9)"},
        {3, true, false, "(4K)", "(4K)"},
        {3, false, false, "", ""},
    };
    for (const auto& c : cases) {
        PopularVideoModel r;
        r.setIsWidescreen(c.widescreen);
        r.setIsFourK(c.fourK);
        r.setIsLooped(c.looped);
        // The language is set again in each round because the previous round left the Chinese
        // table in place. Only "Loop" has an entry there; the size tags stay as they are.
        sim.setLocalization(platform::Localization());
        EXPECT_EQ(r.tagsString(), c.english) << c.widescreen << c.fourK << c.looped;
        sim.setLocalization(platform::Localization({{"Loop", "循环"}}, "zh"));
        EXPECT_EQ(r.tagsString(), c.chinese) << c.widescreen << c.fourK << c.looped;
    }
}

TEST_F(PopularVideoModelTest, OnlyPlainNamesAndBucketRelativeFoldersAreSafe) {
    struct Case {
        std::string name;
        std::string hongkong;
        std::string hangzhou;
        bool safe;
    };
    // A part file adds 13 bytes to the name: a dot, ".Xy12ab" and ".part". So 242 bytes just reach
    // 255 and 243 do not fit. Dots matter only as a whole path component, which is why "a..b/"
    // passes and "x/.." does not. One bad folder refuses the record whichever route is chosen. The
    // name with a NUL needs its explicit length, or the string would end after "a".
    const Case cases[] = {
        {"1_154884390000162.mp4", "", "", true},
        {"a b.mp4", "Tavrelle/x/", "y", true},
        {std::string(242, 'n'), "", "", true},
        {".hidden.mp4", "", "", true},
        {"1_154884390000161.mp4", "", "", false},  // the built-in video's
        {".a.mp4.Xy12ab.part", "", "", false},     // a part file's
        {".a.mp4.part", "", "", false},
        {std::string(243, 'n'), "", "", false},  // its part file would pass 255 bytes
        {std::string(255, 'n'), "", "", false},
        {"a.mp4", "Tavrelle/./x/", "", false},
        {"a.mp4", "", "./y/", false},
        {"a.mp4", ".", "", false},
        {"..a.mp4", "a..b/", "", true},
        {"", "", "", false},
        {".", "", "", false},
        {"..", "", "", false},
        {"a/b.mp4", "", "", false},
        {"a\\b.mp4", "", "", false},
        {"a?.mp4", "", "", false},
        {"a#.mp4", "", "", false},
        {std::string("a\0b.mp4", 7), "", "", false},
        {"a\nb.mp4", "", "", false},
        {"a\x7f.mp4", "", "", false},
        {"a.mp4", "/etc/", "", false},
        {"a.mp4", "", "x/../../y/", false},
        {"a.mp4", "..", "", false},
        {"a.mp4", "", "x/..", false},
    };
    for (const auto& c : cases) {
        PopularVideoModel r;
        r.setVideoName(c.name);
        r.setVideoPathHongkong(c.hongkong);
        r.setVideoPathHangzhou(c.hangzhou);
        EXPECT_EQ(r.hasSafeVideoKey(), c.safe)
            << c.name << " | " << c.hongkong << " | " << c.hangzhou;
    }
}

}  // namespace
}  // namespace parvonel
