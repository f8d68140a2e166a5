/*
 * Checks that a Result holds either a value or an Error with kind, message and code, and that
 * Result<void> counts as success when built empty.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Error.h"

namespace platform {
namespace {

Result<int> parsePositive(const std::string& text) {
    // The empty check is needed because find_first_not_of returns npos for empty text, which would
    // then pass as digits.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return Error::make(Error::Kind::BadData, "not a number: " + text);
    return std::stoi(text);
}

TEST(Result, CarriesTheValueOrTheReason) {
    const Result<int> good = parsePositive("42");
    ASSERT_TRUE(good);
    EXPECT_EQ(*good, 42);

    const Result<int> bad = parsePositive("4x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().kind, Error::Kind::BadData);
    EXPECT_EQ(bad.error().message, "not a number: 4x");

    const Result<void> done;
    EXPECT_TRUE(done.ok());
    const Result<void> failed = Error::make(Error::Kind::File, "No space left", 28);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().code, 28);
}

}  // namespace
}  // namespace platform
