/*
 * Checks which leftover temporary files the clean-up removes: those lying directly in four named
 * folders, recognised by their name pattern.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/settings/StaleTemporaryFiles.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleTemporaryFilesTest, OnlyTheProgramsOwnFoldersAreSwept) {
    platform::sim::SimPlatform sim;
    const fs::path root = sim.documentsRoot();
    // The kept files each miss one condition: two lack the temporary name, one lies a level too
    // deep, one sits in the root and one is in a folder that is not swept.
    const struct {
        const char* path;
        bool removed;
    } files[] = {
        {"Setting/.Preferences.json.Ab3xY9.tmp", true},
        {"Wallpaper/.a.jpeg.Q1w2E3.tmp", true},
        {"Videos/.a.mp4.Z9y8X7.tmp", true},
        {"JsonCache/.tavrellelist239_1.0.zqt.abcdef.tmp", true},
        {"Setting/Preferences.json", false},
        {"Videos/.a.mp4", false},
        {"Videos/sub/.a.mp4.Z9y8X7.tmp", false},
        {".x.json.Ab3xY9.tmp", false},
        {"Other/.x.json.Ab3xY9.tmp", false},
    };
    for (const auto& f : files)
        ASSERT_TRUE(platform::writeFileAtomically(root / f.path, "1234"));
    parvonel::removeStaleTemporaryFiles();
    for (const auto& f : files)
        EXPECT_EQ(fs::exists(root / f.path), !f.removed) << f.path;
    // The four bytes are the text "1234". A count of 1 shows that the file in the subfolder was
    // not included.
    const auto& lines = sim.logLines().lines;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Removed 1 stale temporary files (4 bytes) in " +
                            (root / "Videos").string() + "."),
              lines.end());
}

}  // namespace
