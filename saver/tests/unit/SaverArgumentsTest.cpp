/*
 * Runs parseSaverArguments over a table of command lines, each paired with an optional window id
 * from the environment, and compares the target, window id and configure flag it returns. Rows
 * that expect an error check only that the error text is non-empty.
 */
#include "saver/SaverArguments.h"

#include <gtest/gtest.h>

namespace kovra {
namespace {

using Target = SaverArguments::Target;

TEST(SaverArguments, CommandLinesOfTheHostAndTheUser) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        Target target;
        std::uint32_t windowId;
        bool configure;
        bool error;
    };
    // An id on the command line wins over the environment: 1234 against "99" gives 1234. With
    // -root the environment's id is taken if it parses, and "garbage" falls back to the root
    // window without an error. 0x100000000 is one past the largest 32-bit id, so it is refused.
    const std::vector<Case> cases = {
        {{"-window-id", "0x2a00007"}, std::nullopt, Target::GivenWindow, 0x2a00007, false, false},
        {{"--window-id", "1234"}, "99", Target::GivenWindow, 1234, false, false},
        {{"-root"}, std::nullopt, Target::RootWindow, 0, false, false},
        {{"-root"}, "0x400001", Target::GivenWindow, 0x400001, false, false},
        {{"-root"}, "garbage", Target::RootWindow, 0, false, false},
        {{}, "4194305", Target::GivenWindow, 4194305, false, false},
        {{}, std::nullopt, Target::OwnWindow, 0, false, false},
        {{"-window"}, "0x400001", Target::OwnWindow, 0, false, false},
        {{"--configure"}, std::nullopt, Target::OwnWindow, 0, true, false},
        {{"-configure"}, std::nullopt, Target::OwnWindow, 0, true, false},
        {{"-window-id"}, std::nullopt, Target::OwnWindow, 0, false, true},
        {{"-window-id", "0"}, std::nullopt, Target::OwnWindow, 0, false, true},
        {{"-window-id", "-5"}, std::nullopt, Target::OwnWindow, 0, false, true},
        {{"-window-id", "12ab"}, std::nullopt, Target::OwnWindow, 0, false, true},
        {{"-window-id", "0x100000000"}, std::nullopt, Target::OwnWindow, 0, false, true},
        {{"-fps"}, std::nullopt, Target::OwnWindow, 0, false, true},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + " ";
        // Names the row in a failure message, since the rows share the same checks.
        SCOPED_TRACE(line + "| env " + c.env.value_or("none"));
        const auto parsed = parseSaverArguments(c.args, c.env);
        EXPECT_EQ(!parsed.error.empty(), c.error) << parsed.error;
        // After an error the other fields carry no promise, so they are not compared.
        if (c.error)
            continue;
        EXPECT_EQ(parsed.target, c.target);
        EXPECT_EQ(parsed.windowId, c.windowId);
        EXPECT_EQ(parsed.configure, c.configure);
    }
}

}  // namespace
}  // namespace kovra
