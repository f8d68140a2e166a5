/*
 * Checks that a reader which hands over a list one element at a time agrees with nlohmann's parse
 * of the whole text, and that it refuses anything but exactly one well-formed array.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/catalog/CatalogListJson.h"

namespace {

using nlohmann::json;
using parvonel::forEachCatalogListElement;

// Every list must read element by element as nlohmann reads the whole text.
TEST(CatalogListJson, ReadsEveryListAsTheDomReaderDoes) {
    const std::vector<std::string> lists = {
        R"([])",
        R"([{"video_name": "a.mp4", "is_four_k": 1, "is_widescreen": "2", "eng_tag": null}])",
        R"([{"n": -3, "u": 18446744073709551615, "d": 2.5e3, "b": true, "s": "\u4e2d"}, 7, "x"])",
        R"([{"nested": {"list": [1, [2, {"k": false}]]}}])",
        R"([{"k": 1, "k": 2}])",                         // a repeated key: the last one
        R"([{"big": 123456789012345678901234567890}])",  // beyond 64 bits
        " \n[ {\"video_name\" : \"b.mp4\"} ]\t",
    };
    for (const auto& text : lists) {
        std::vector<json> read;
        ASSERT_TRUE(forEachCatalogListElement(text, [&](const json& e) { read.push_back(e); }))
            << text;
        // json(read) turns the collected elements back into an array, so order, nesting and values
        // are compared at once; an empty vector becomes [].
        EXPECT_EQ(json(read), json::parse(text)) << text;
    }
}

TEST(CatalogListJson, RefusesWhatIsNotAList) {
    for (const char* text :
         {"", "{}", R"({"a": [1]})", "17", "[1, 2", "[1,]", "[\"\xff\"]", "[1] [2]", "nul"}) {
        int elements = 0;
        EXPECT_FALSE(forEachCatalogListElement(text, [&](const json&) { ++elements; })) << text;
        // Zero is required even for "[1, 2", whose first element is complete, so the whole text
        // has to be checked before the first callback.
        EXPECT_EQ(elements, 0) << text;
    }
}

}  // namespace
