/*
 * Tests two windows: one that saves a screen saver module to a chosen place, and one that copies a
 * contact address. The install fixture builds a small bundle in the sandbox, makes it the main
 * bundle and shows the window. A test clicks installButton, which opens a scripted save panel, and
 * then answers with a path or a cancel. The outcome is read from the file system and from the
 * recorded alerts. The contact test stands alone and looks at the simulated pasteboard.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "core/common/ImplementerSettings.h"
#include "core/windows/ScreenSaveWindowController.h"
#include "platform/sim/SimPlatform.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;

// Missing parent folders are created first, because an output stream does not create them and
// would fail without a word.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

// A file that can't be opened reads as an empty string, so comparing with non-empty text also
// proves that the file exists.
std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class InstallWindowTest : public ::testing::Test {
  protected:
    InstallWindowTest() {
        // A bundle whose resources hold a small module folder.
        resources = sim.sandbox() / "resources";
        fs::create_directories(resources);
        // The new bundle replaces the one that holds the window layouts, so they are copied along
        // for the window to load.
        fs::copy(sim.mainBundle().resourcesPath() / "layouts", resources / "layouts",
                 fs::copy_options::recursive);
        writeFile(resources / "Parvonel.saver" / "Contents" / "module", "module");
        writeFile(resources / "Parvonel.saver" / "Contents" / "Resources" / "a.png", "png");
        writeFile(resources / "screensaver_preview_english.png", "picture");
        // The bundle must be in place before the window is shown, as the picture is looked up in
        // its resources.
        sim.setBundle(platform::Bundle(resources, {}));
        controller.showWindowController();
        view =
            &static_cast<platform::sim::RecordingLayoutView&>(controller.window()->contentView());
    }
    platform::sim::ScriptedSavePanel& panel() { return sim.simViews().savePanel(); }

    // Declared before the controller, so it is built first and destroyed last.
    platform::sim::SimPlatform sim;
    fs::path resources;
    ScreenSaveWindowController controller;
    // Points into the controller's window and owns nothing.
    platform::sim::RecordingLayoutView* view = nullptr;
};

TEST_F(InstallWindowTest, PreviewHasRoundedWhiteBorderAndTheLocalizedPicture) {
    EXPECT_TRUE(view->unknownControls.empty());
    // at() throws when no frame was recorded under this name, which fails the test.
    const auto& frame = view->imageFrames.at("previreImageView");
    EXPECT_EQ(frame.cornerRadius, 20);
    EXPECT_EQ(frame.borderWidth, 2);
    EXPECT_EQ(frame.borderColor, (platform::Color{1, 1, 1, 1}));
    EXPECT_EQ(view->images.at("previreImageView"),
              (resources / "screensaver_preview_english.png").string());
}

TEST_F(InstallWindowTest, SavePanelAsksForTheModuleName) {
    view->click("installButton");
    ASSERT_EQ(panel().opened, 1);
    const auto& o = panel().lastOptions;
    EXPECT_EQ(o.title, "Save as...");
    EXPECT_EQ(o.nameFieldStringValue, "Parvonel.saver");
    EXPECT_EQ(o.allowedFileTypes, (std::vector<std::string>{"saver"}));
    EXPECT_FALSE(o.extensionHidden);
    EXPECT_TRUE(o.allowsOtherFileTypes);
    EXPECT_TRUE(o.canCreateDirectories);
}

TEST_F(InstallWindowTest, SavingCopiesTheWholeModuleAndReplacesWhatIsThere) {
    struct Case {
        const char* label;
        bool existing;
        bool cancel;
    };
    // The label is also used as the folder name, so each case works in a folder of its own.
    for (Case c : {Case{"a new folder", false, false}, Case{"cancelled", false, true},
                   Case{"replace confirmed", true, false}}) {
        SCOPED_TRACE(c.label);
        const fs::path folder = sim.sandbox() / "out" / c.label;
        fs::create_directories(folder);
        const fs::path destination = folder / "Parvonel.saver";
        if (c.existing)
            writeFile(destination / "stale", "old");
        view->click("installButton");
        // An empty optional stands for the user cancelling the panel.
        panel().answer(c.cancel ? std::nullopt : std::optional<std::string>(destination.string()));
        if (c.cancel) {
            EXPECT_TRUE(fs::is_empty(folder));
            continue;
        }
        EXPECT_EQ(readAll(destination / "Contents" / "module"), "module");
        EXPECT_EQ(readAll(destination / "Contents" / "Resources" / "a.png"), "png");
        // The old item has to be replaced as a whole. If the module were merged into it, this file
        // would still be there.
        EXPECT_FALSE(fs::exists(destination / "stale"));
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        // Neither saving to a new place nor replacing an existing item may raise an alert.
        EXPECT_TRUE(sim.simViews().alerts().shown.empty());
    }
}

TEST_F(InstallWindowTest, FailedCopyShowsAWarningAndKeepsTheOldItem) {
    // A pipe inside the module cannot be copied, whoever runs the test.
    ASSERT_EQ(::mkfifo((resources / "Parvonel.saver" / "Contents" / "pipe").c_str(), 0600), 0);
    const fs::path folder = sim.sandbox() / "kept";
    // An item already at the destination shows whether a failed copy harms what the user had.
    writeFile(folder / "Parvonel.saver" / "stale", "old");
    view->click("installButton");
    panel().answer((folder / "Parvonel.saver").string());
    auto& alerts = sim.simViews().alerts();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].alert.style, platform::AlertStyle::Warning);
    EXPECT_EQ(alerts.shown[0].alert.messageText, "The screen saver could not be saved.");
    EXPECT_FALSE(alerts.shown[0].alert.informativeText.empty());
    // The copy fails because of the pipe, and the old content must still be readable afterwards.
    EXPECT_EQ(readAll(folder / "Parvonel.saver" / "stale"), "old");
    // One entry means that no partial copy is left next to the old item.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(InstallWindowTest, MissingModuleShowsAWarning) {
    // The module disappears after the window is shown and before the click, so the failure comes
    // up while saving.
    fs::remove_all(resources / "Parvonel.saver");
    view->click("installButton");
    panel().answer((sim.sandbox() / "Parvonel.saver").string());
    EXPECT_FALSE(fs::exists(sim.sandbox() / "Parvonel.saver"));
    EXPECT_EQ(sim.simViews().alerts().shown.size(), 1u);
}

TEST(ContactWindowTest, CopyPutsExactlyTheConfiguredAddressOnTheClipboard) {
    platform::sim::SimPlatform sim;
    // The settings object is shared, so the address is set before the controller is made.
    ImplementerSettings::sharedInstance().contactEmail = "someone@example.org";
    auto& pasteboard = sim.simViews().pasteboard();
    // Earlier text on the pasteboard shows that copying clears it, once, and doesn't add to it.
    pasteboard.setString("earlier text");
    DeveloperWindowController controller;
    controller.showWindowController();
    auto& view =
        static_cast<platform::sim::RecordingLayoutView&>(controller.window()->contentView());
    EXPECT_TRUE(view.unknownControls.empty());
    view.click("copyEmailButton");
    EXPECT_EQ(pasteboard.clearCount, 1);
    EXPECT_EQ(pasteboard.string(), "someone@example.org");
}

}  // namespace
}  // namespace parvonel
