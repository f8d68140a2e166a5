/*
 * Checks the option to open the program at login, from the preference down to the entry on disk.
 * The first tests call updateLaunchOnLogin on the shared preferences and read the simulated login
 * service, the log, the change tags and the alerts; from system version 13 the main app is
 * registered, below that a helper is enabled. A launch test then looks at what starting the app
 * does by itself. The last group works on the XDG implementation directly, with autostart entries
 * written inside the sandbox folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/settings/PreferencesModel.h"
#include "platform/Files.h"
#include "platform/LoginItems.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimViews.h"
#include "unit/app/AppDelegateFixture.h"
#include "unit/settings/ChangeTagRecorder.h"

namespace {

namespace fs = std::filesystem;
using parvonel::PreferencesModel;

constexpr const char* kHelper = "quillmere.KovraLoginHelper";

class LoginItemTest : public ::testing::Test {
  protected:
    std::vector<std::string> loginLines() {
        std::vector<std::string> lines;
        for (const auto& line : sim.logLines().lines) {
            // rfind with position 0 can match only at the start of the line, so this is a prefix
            // test.
            if (line.rfind("Login", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    platform::sim::SimPlatform sim;
    parvonel::testing::ChangeTagRecorder recorder;
};

TEST_F(LoginItemTest, EachVersionRegistersItsWayAndLogsAsBefore) {
    struct Case {
        const char* label;
        int version;
        bool flag;
        // The error text the simulated service gives back. With nullopt the call succeeds, which
        // from version 13 on is logged as "(null)".
        std::optional<std::string> failure;
        // Decides the outcome in the rows below 13, where a missing helper makes both enabling and
        // disabling fail.
        bool helperInstalled;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
        bool warned;
    } cases[] = {
        {"on from 13", 13, true, std::nullopt, true, {"register"}, {"Login error: (null)"}, false},
        {"off from 13",
         26,
         false,
         std::nullopt,
         true,
         {"unregister"},
         {"Login error: (null)"},
         false},
        {"refused from 13",
         13,
         true,
         "Permission denied",
         true,
         {"register"},
         {"Login error: Permission denied"},
         true},
        {"on below 13",
         12,
         true,
         std::nullopt,
         true,
         {"enable quillmere.KovraLoginHelper"},
         {"Login Helper path: /opt/parvonel/libexec/parvonel/kovra-login-helper"},
         false},
        {"on below 13, no helper",
         12,
         true,
         std::nullopt,
         false,
         {"enable quillmere.KovraLoginHelper"},
         {"Login Item Set Enabled(..., true) failed", "Login Helper path: "},
         true},
        {"off below 13",
         12,
         false,
         std::nullopt,
         true,
         {"disable quillmere.KovraLoginHelper"},
         {},
         false},
        {"off below 13, no helper",
         12,
         false,
         std::nullopt,
         false,
         {"disable quillmere.KovraLoginHelper"},
         {"Login Item Set Enabled(..., false) failed"},
         true},
    };
    for (const auto& c : cases) {
        // Each row gets its own platform, so calls, log and alerts start empty. The option starts
        // off again too: two rows in a row turn it on, and both expect the change tag.
        platform::sim::SimPlatform fresh;
        parvonel::testing::ChangeTagRecorder tags;
        fresh.setSystemVersion(c.version);
        auto& items = fresh.simLoginItems();
        items.failure = c.failure;
        items.helperInstalled = c.helperInstalled;
        auto& p = PreferencesModel::sharedInstance();
        // Turning off must be a real change, or no tag would be posted, so the option is switched
        // on first.
        if (!c.flag)
            p.setOpenWhenLogin(true);
        // Drops what the preparation above may have logged or tagged, so that the checks see the
        // effects of updateLaunchOnLogin alone.
        fresh.logLines().lines.clear();
        tags.tags.clear();

        p.updateLaunchOnLogin(c.flag);

        EXPECT_EQ(items.calls, c.calls) << c.label;
        std::vector<std::string> lines;
        for (const auto& line : fresh.logLines().lines) {
            if (line.rfind("Login", 0) == 0)
                lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.label;
        // The option keeps the user's choice whatever the outcome.
        EXPECT_EQ(p.openWhenLogin(), c.flag) << c.label;
        // The tag is posted once even when registration fails, because it reports the changed
        // option and not the outcome.
        EXPECT_EQ(tags.tags, std::vector<std::string>{"refresh_openwhenlogin_refreshed"})
            << c.label;
        const auto& warnings = fresh.simViews().alerts().shown;
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.label;
        if (c.warned) {
            EXPECT_EQ(warnings.front().alert.style, platform::AlertStyle::Warning) << c.label;
            // A missing helper also warns but has no error text in the table, so only the alert
            // style is checked for it.
            if (c.failure) {
                EXPECT_EQ(warnings.front().alert.informativeText, *c.failure) << c.label;
            }
        }
    }
}

TEST_F(LoginItemTest, TheSameValueAgainPostsNoTagAndSavesNothingButRegistersAgain) {
    sim.setSystemVersion(13);
    auto& p = PreferencesModel::sharedInstance();
    p.updateLaunchOnLogin(true);
    // Gives the save from the first call time to finish. Otherwise it could still be pending below
    // and be taken for one caused by the second call.
    sim.advance(2.0);
    int saves = p.saveCount();
    recorder.tags.clear();

    p.updateLaunchOnLogin(true);

    EXPECT_TRUE(recorder.tags.empty());
    EXPECT_FALSE(p.hasPendingSave());
    EXPECT_EQ(p.saveCount(), saves);
    // The list was not cleared in between, so it holds one entry for each of the two calls.
    EXPECT_EQ(sim.simLoginItems().calls, (std::vector<std::string>{"register", "register"}));
    EXPECT_EQ(loginLines(),
              (std::vector<std::string>{"Login error: (null)", "Login error: (null)"}));
}

class LoginItemLaunchTest : public parvonel::testing::AppDelegateFixture {};

TEST_F(LoginItemLaunchTest, LaunchEnablesTheHelperAgainOnlyBelow13WithTheOptionOn) {
    // Only the row with version 12 and the option on expects a call; from 13 on, launching leaves
    // the registration alone.
    struct Case {
        int version;
        bool option;
        std::vector<std::string> calls;
    } cases[] = {
        {12, true, {"enable quillmere.KovraLoginHelper"}},
        {12, false, {}},
        {13, true, {}},
        {26, true, {}},
    };
    for (const auto& c : cases) {
        // The app of the previous row goes first, so it cannot react to the version and option set
        // for the next one.
        app.reset();
        sim.setSystemVersion(c.version);
        // Cleared before the option is set, so a call made by the setter would show up as well as
        // one made by launch.
        sim.simLoginItems().calls.clear();
        settings().setOpenWhenLogin(c.option);
        launch();
        EXPECT_EQ(sim.simLoginItems().calls, c.calls) << c.version << " " << c.option;
        EXPECT_EQ(settings().openWhenLogin(), c.option);
    }
}

// --- The XDG autostart entry ---

class XdgAutostartTest : public ::testing::Test {
  protected:
    fs::path folder() const { return sim.sandbox() / "config" / "autostart"; }
    platform::XdgAutostartLoginItems items(fs::path program = "/usr/bin/parvonel",
                                           fs::path helper = {}) const {
        // The order is folder, entry id, shown name, program, helper id, helper path. An empty
        // helper path stands for no helper installed.
        return {folder(), "quillmere.Brisquel", "Parvonel", std::move(program),
                kHelper,  std::move(helper)};
    }
    std::string entry(const std::string& id) const {
        return platform::readFile(folder() / (id + ".desktop")).value_or("");
    }
    static std::string value(const std::string& entry, const std::string& key) {
        // The newline in front ties the key to the start of a line, so "Exec" does not match
        // inside "TryExec=". A key on the very first line is not found.
        auto at = entry.find("\n" + key + "=");
        if (at == std::string::npos)
            return "<none>";
        // Skips the newline, the key and the equals sign: for "Type" that is 6 characters.
        at += key.size() + 2;
        // If the last line has no newline, find gives npos and substr simply stops at the end of
        // the text.
        return entry.substr(at, entry.find('\n', at) - at);
    }

    platform::sim::SimPlatform sim;
};

TEST_F(XdgAutostartTest, ExecArgumentsAreQuotedByTheDesktopEntryRules) {
    // Two layers of escaping meet here. Inside quotes a dollar sign, backquote, double quote or
    // backslash gets a backslash, and then backslashes are doubled for the file, so one backslash
    // in a path ends up as four. A percent sign is doubled without needing quotes, and an empty
    // argument must be written as "" or it would vanish.
    struct Case {
        std::vector<std::string> arguments;
        std::string exec;
    } cases[] = {
        {{"/usr/bin/parvonel"}, "/usr/bin/parvonel"},
        {{"/opt/my apps/parvonel"}, "\"/opt/my apps/parvonel\""},
        {{"/a/$HOME/`x`/\"q\""}, R"("/a/\\$HOME/\\`x\\`/\\"q\\"")"},
        {{"/a\\b"}, R"("/a\\\\b")"},
        {{"/100%/p"}, "/100%%/p"},
        {{"/x;rm -rf ~"}, "\"/x;rm -rf ~\""},
        {{"/p", ""}, "/p \"\""},
        {{"/p", "a b"}, "/p \"a b\""},
        {{"/p\tq"}, R"("/p\tq")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::desktopEntryExec(c.arguments), c.exec) << c.arguments.front();
}

TEST_F(XdgAutostartTest, RegisteringWritesAWholeEntryForTheProgramAndUnregisteringRemovesIt) {
    auto autostart = items("/opt/my apps/bin/parvonel");
    // nullopt means success; a failure would carry its reason as text.
    EXPECT_EQ(autostart.registerMainApp(), std::nullopt);
    auto text = entry("quillmere.Brisquel");
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_EQ(value(text, "Type"), "Application");
    EXPECT_EQ(value(text, "Name"), "Parvonel");
    EXPECT_EQ(value(text, "Exec"), "\"/opt/my apps/bin/parvonel\"");
    // Written through a temporary file: nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);

    EXPECT_EQ(autostart.unregisterMainApp(), std::nullopt);
    EXPECT_FALSE(fs::exists(folder() / "quillmere.Brisquel.desktop"));
    // Unregistering what is not registered is no failure.
    EXPECT_EQ(autostart.unregisterMainApp(), std::nullopt);
}

TEST_F(XdgAutostartTest, FailuresComeBackWithTheirReason) {
    // A file where the autostart folder should be.
    fs::create_directories(folder().parent_path());
    // A plain file now has the folder's name, so the entry cannot be created below it.
    ASSERT_TRUE(platform::writeFileAtomically(folder(), "not a folder"));
    auto reason = items().registerMainApp();
    ASSERT_TRUE(reason.has_value());
    // The reason has to name the path, so that the user can tell what is in the way.
    EXPECT_NE(reason->find(folder().string()), std::string::npos) << *reason;

    EXPECT_TRUE(items("").registerMainApp().has_value());                // own path unknown
    EXPECT_TRUE(items("/a\nExec=/evil").registerMainApp().has_value());  // no second line
}

TEST_F(XdgAutostartTest, TheHelperIsEnabledOnlyWhenItExists) {
    EXPECT_FALSE(items().setHelperEnabled(kHelper, true));
    EXPECT_EQ(items().helperPath(kHelper), "");
    // A refused request must not leave an entry behind that points to nothing.
    EXPECT_FALSE(fs::exists(folder() / "quillmere.KovraLoginHelper.desktop"));

    auto helper = sim.sandbox() / "libexec" / "kovra-login-helper";
    ASSERT_TRUE(platform::writeFileAtomically(helper, "#!/bin/sh\n"));
    auto withHelper = items("/usr/bin/parvonel", helper);
    // The helper file exists here, but the id is not the one the object was built with, so the
    // request is refused.
    EXPECT_FALSE(withHelper.setHelperEnabled("some.other.Helper", true));
    EXPECT_TRUE(withHelper.setHelperEnabled(kHelper, true));
    EXPECT_EQ(withHelper.helperPath(kHelper), helper.string());
    // The entry is filed under the helper's id and starts the helper, not the main program.
    EXPECT_EQ(value(entry(kHelper), "Exec"), helper.string());
    EXPECT_TRUE(withHelper.setHelperEnabled(kHelper, false));
    EXPECT_FALSE(fs::exists(folder() / "quillmere.KovraLoginHelper.desktop"));
}

}  // namespace
