/*
 * Checks the JSON mapping that models share, using two small models that declare their properties
 * and then get reading and writing from the base type. Names become snake_case keys, and each
 * value is converted according to its declared kind. Three outcomes are kept apart: a missing or
 * null key keeps the default, a convertible value is converted, and a wrong kind rejects the
 * model. A nested model is the exception, as its failure leaves the outer one valid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/settings/QorinBaseModel.h"

namespace {

using parvonel::Json;
using parvonel::JsonMapping;
using parvonel::QorinBaseModel;

// One property is bound straight to its member and the other through a getter and setter. The
// setter caps at 10, which shows whether loading goes through it.
struct Inner : QorinBaseModel<Inner> {
    std::int64_t depth = 7;
    std::int64_t limited = 5;
    std::int64_t getLimited() const { return limited; }
    void setLimited(std::int64_t v) { limited = v > 10 ? 10 : v; }
    static const JsonMapping<Inner>& jsonMapping() {
        // Built on the first call and then shared by all models of this type, so it must not
        // depend on any one object.
        static const auto m = JsonMapping<Inner>()
                                  .integer("depth", &Inner::depth)
                                  .integer("limited", &Inner::getLimited, &Inner::setLimited);
        return m;
    }
};

// Declares one property or more for each kind the mapping offers. Defaults differ from zero and
// empty where a test has to tell "kept" from "converted to nothing".
struct Sample : QorinBaseModel<Sample> {
    bool isFourK = true;
    std::int64_t count = 3;
    double speed = 1.0;
    double route = 0;
    std::string name = "default";
    std::optional<std::string> note;
    std::vector<std::string> list{"keep"};
    std::map<std::string, std::string> map;
    Inner inner;
    int transientValue = 9;         // not declared: never read or written
    Sample() { inner.depth = 99; }  // the outer default differs from Inner's own
    static const JsonMapping<Sample>& jsonMapping() {
        static const auto m = JsonMapping<Sample>()
                                  .flag("isFourK", &Sample::isFourK)
                                  .integer("count", &Sample::count)
                                  .float64("speed", &Sample::speed)
                                  .number("route", &Sample::route)
                                  .string("name", &Sample::name)
                                  .optionalString("note", &Sample::note)
                                  .stringList("list", &Sample::list)
                                  .stringMap("map", &Sample::map)
                                  .nested("inner", &Sample::inner);
        return m;
    }
};

// A capital starts a new part, and so does a run of digits, but a small letter after digits does
// not. In "video21x9Kind" the breaks fall before 21, 9 and K, giving "video_21x_9_kind". Names
// already in this form stay unchanged.
TEST(QorinBaseModelTest, SnakeCaseKeysFollowCapitalsAndDigitRuns) {
    const std::pair<const char*, const char*> cases[] = {
        {"isFourK", "is_four_k"},
        {"isVideoPause", "is_video_pause"},
        {"inappScreesaver", "inapp_screesaver"},
        {"rounteLine", "rounte_line"},
        {"mute", "mute"},
        {"image4k", "image_4k"},
        {"video21x9Kind", "video_21x_9_kind"},
        {"kovra_current_version", "kovra_current_version"},
        {"playlistArray", "playlist_array"},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(parvonel::snakeCaseKey(name), key) << name;
}

TEST(QorinBaseModelTest, ValuesConvertByKindAndMissingKeysKeepDefaults) {
    struct Case {
        const char* json;
        std::int64_t count;
        double speed;
        std::string name;
        bool flag;
    };
    // Text yields its leading number, so "  42abc" gives 42, and text without one gives 0 and not
    // the default. Fractions are cut off for integers, so 7.9 gives 7. Unknown keys are ignored
    // whatever they hold.
    const Case cases[] = {
        {R"({})", 3, 1.0, "default", true},
        {R"({"count": null, "name": null})", 3, 1.0, "default", true},
        {R"({"count": "  42abc", "speed": " 2.5x"})", 42, 2.5, "default", true},
        {R"({"count": "abc", "speed": "x"})", 0, 0.0, "default", true},
        {R"({"count": 7.9, "speed": 3})", 7, 3.0, "default", true},
        {R"({"count": true, "speed": false, "is_four_k": 0})", 1, 0.0, "default", false},
        {R"({"name": 12, "is_four_k": "0"})", 3, 1.0, "12", false},
        {R"({"name": 1.5, "unknown": [1, 2]})", 3, 1.0, "1.5", true},
        {R"({"count": "-12", "speed": "-1e2"})", -12, -100.0, "default", true},
    };
    for (const auto& c : cases) {
        auto model = Sample::fromJSON(Json::parse(c.json));
        ASSERT_TRUE(model) << c.json;
        EXPECT_EQ(model->count, c.count) << c.json;
        EXPECT_DOUBLE_EQ(model->speed, c.speed) << c.json;
        EXPECT_EQ(model->name, c.name) << c.json;
        EXPECT_EQ(model->isFourK, c.flag) << c.json;
    }
}

// A list or object where a single value belongs cannot be converted, nor can a single value where
// a list or map belongs.
TEST(QorinBaseModelTest, AWrongKindRejectsTheWholeModel) {
    const char* rejected[] = {
        R"([])",
        R"("text")",
        R"(3)",
        R"({"count": [1]})",
        R"({"name": {"a": 1}})",
        R"({"list": "a.mp4"})",
        R"({"map": ["a"]})",
        R"({"list": 3})",
        R"({"is_four_k": {}})",
    };
    for (const char* text : rejected)
        EXPECT_FALSE(Sample::fromJSON(Json::parse(text))) << text;

    // A rejected update leaves the model as it was, even for keys read before
    // the faulty one.
    Sample model;
    // The count of 5 is valid by itself, so it would show up below if the update were applied key
    // by key.
    EXPECT_FALSE(model.updateFromJSON(Json::parse(R"({"count": 5, "list": "x"})")));
    EXPECT_EQ(model.count, 3);
}

TEST(QorinBaseModelTest, NestedModelsStartFromTheirOwnInitialiser) {
    auto partial = Sample::fromJSON(Json::parse(R"({"inner": {"limited": 50}})"));
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->inner.depth, 7);     // Inner's own default, not the outer 99
    EXPECT_EQ(partial->inner.limited, 10);  // built through the setter

    // A nested value of the wrong kind, or one that fails inside, is dropped by itself. The outer
    // model still loads, as the count of 4 shows.
    for (const char* text : {R"({"inner": "x", "count": 4})", R"({"inner": [1], "count": 4})",
                             R"({"inner": {"depth": [1]}, "count": 4})"}) {
        auto model = Sample::fromJSON(Json::parse(text));
        ASSERT_TRUE(model) << text;
        EXPECT_EQ(model->inner.depth, 99) << text;  // the outer default stays
        EXPECT_EQ(model->count, 4) << text;
    }
}

// Entries are judged one at a time: the number 2 becomes "2", while null, the inner list and the
// inner object are left out without rejecting the rest.
TEST(QorinBaseModelTest, ListsAndMapsKeepTextAndNumbers) {
    auto model = Sample::fromJSON(
        Json::parse(R"({"list": ["a", 2, null, ["x"]], "map": {"k": "v", "n": 1, "o": {}}})"));
    ASSERT_TRUE(model);
    EXPECT_EQ(model->list, (std::vector<std::string>{"a", "2"}));
    EXPECT_EQ(model->map, (std::map<std::string, std::string>{{"k", "v"}, {"n", "1"}}));
}

TEST(QorinBaseModelTest, WritingGivesEveryPropertyWithAValueAndRoundTrips) {
    Sample model;
    model.isFourK = true;
    model.route = 1;
    model.speed = 1.5;
    model.map = {{"Mac Display", "1"}};
    Json out = model.toJSON();
    EXPECT_EQ(out["is_four_k"], 1);
    // The member is a double, but a whole value of this kind is written without a fraction.
    EXPECT_TRUE(out["route"].is_number_integer());
    EXPECT_EQ(out["speed"], 1.5);
    // An optional without a value gets no key at all, not a null.
    EXPECT_FALSE(out.contains("note"));
    EXPECT_FALSE(out.contains("transient_value"));
    EXPECT_EQ(out["inner"]["depth"], 99);
    EXPECT_EQ(out["list"], Json::array({"keep"}));

    model.note = "n";
    model.count = -4;
    auto back = Sample::fromJSON(model.toJSON());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->note, "n");
    EXPECT_EQ(back->count, -4);
    EXPECT_EQ(back->map, model.map);
    // Comparing the written forms covers every declared property at once, including those not
    // checked singly above.
    EXPECT_EQ(back->toJSON(), model.toJSON());
}

TEST(QorinBaseModelTest, NumberPrefixesReadLikeTheConvention) {
    using parvonel::json_convention::decimalPrefix;
    using parvonel::json_convention::integerPrefix;
    // Reading stops at the first character that no longer fits, so the second point ends "5.2.1"
    // at 5.2. In "1e" the exponent has no digits and is ignored.
    EXPECT_DOUBLE_EQ(decimalPrefix("5.2.1"), 5.2);
    EXPECT_DOUBLE_EQ(decimalPrefix("  .5"), 0.5);
    EXPECT_DOUBLE_EQ(decimalPrefix("1e"), 1.0);
    EXPECT_DOUBLE_EQ(decimalPrefix("-"), 0.0);
    EXPECT_DOUBLE_EQ(decimalPrefix("nan"), 0.0);
    // Too large a decimal becomes infinity, whereas too large an integer stops at the limit of its
    // type.
    EXPECT_TRUE(std::isinf(decimalPrefix("1e999")));
    EXPECT_EQ(integerPrefix("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(integerPrefix("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(integerPrefix("+8 apples"), 8);
}

}  // namespace
