/*
 * Checks the path helpers and the video file filter on tables of plain strings, then lists a real
 * temporary folder to see that only the video files directly inside it are returned.
 */
#include "saver/VideoFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "FakeSaverHost.h"

namespace kovra::test {
namespace {

TEST(VideoFolder, PathsAndNames) {
    // Only the last name and one slash before it are cut, so "/v//a" keeps a slash and gives
    // "/v/". A trailing slash is ignored, and a bare name has an empty folder.
    const std::vector<std::pair<const char*, const char*>> folders = {
        {"/v/a.mp4", "/v"}, {"/a.mp4", "/"}, {"a.mp4", ""}, {"/v/w/", "/v"}, {"/v//a", "/v/"},
    };
    for (const auto& [path, folder] : folders)
        EXPECT_EQ(folderOfPath(path), folder) << path;
    EXPECT_EQ(joinPath("/v", "a.mp4"), "/v/a.mp4");
    EXPECT_EQ(joinPath("/", "a.mp4"), "/a.mp4");
    EXPECT_EQ(resolvePath("default.mp4", "/opt/P.saver"), "/opt/P.saver/default.mp4");
    EXPECT_EQ(resolvePath("/v/a.mp4", "/opt/P.saver"), "/v/a.mp4");

    // The last extension decides, in any letter case, and needs a name before it, so ".mp4" fails.
    const std::vector<std::pair<const char*, bool>> names = {
        {"a.mp4", true}, {"b.MOV", true},       {"c.Mpg", true},  {"c.txt", false},  {"mp4", false},
        {".mp4", false}, {"a.mp4.part", false}, {"a.mkv", false}, {"x.y.mov", true}, {"a.", false},
    };
    for (const auto& [name, video] : names)
        EXPECT_EQ(isVideoFileName(name), video) << name;
}

TEST(VideoFolder, ListsTheFolderItselfOnly) {
    FakeSaverHost host;  // for its temporary folder
    const std::string dir = host.defaultsFolder() + "/videos";
    std::filesystem::create_directories(dir + "/sub");
    // A folder with a video's name, to be left out because it is not a file.
    std::filesystem::create_directories(dir + "/folder.mp4");
    for (const char* name : {"a.mp4", "b.MOV", "c.txt", "sub/d.mp4"})
        std::ofstream(dir + "/" + name) << "x";
    auto videos = videosOfFolder(dir, listLocalFolder(dir));
    // Directory order is unspecified, so the result is sorted before comparing.
    std::sort(videos.begin(), videos.end());
    EXPECT_EQ(videos, (std::vector<std::string>{dir + "/a.mp4", dir + "/b.MOV"}));
    EXPECT_TRUE(listLocalFolder(dir + "/missing").empty());
}

}  // namespace
}  // namespace kovra::test
