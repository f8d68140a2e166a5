/*
 * Checks basic services: path text, message formatting, calendar days, file reading and writing,
 * saved defaults, translated texts and shared instances. The file tests use a fixture that gives
 * each of them a new SimPlatform and a folder path in its sandbox, where they build real files,
 * pipes and links and then look at what is left on disk. Failures that are hard to provoke are
 * armed by a call ahead of the operation they should hit. Some tests set environment variables for
 * the whole process, so a test that depends on one sets it first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include <sys/stat.h>

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Localization.h"
#include "platform/Paths.h"
#include "platform/UserDefaults.h"
#include "platform/sim/SimPlatform.h"

namespace fs = std::filesystem;

namespace {

TEST(PathsTest, StandardizeResolvesReferencesAndSeparators) {
    // A leading tilde expands from HOME, so it is pinned before the table runs.
    setenv("HOME", "/home/user", 1);
    // In a/../../b the first parent reference cancels a and the second has nothing left to cancel,
    // so it stays and gives ../b. The root has no parent, so /../a becomes /a.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/a//b/./c/", "/a/b/c"}, {"/a/b/../c", "/a/c"},
        {"/../a", "/a"},          {"~/Documents", "/home/user/Documents"},
        {"a/../../b", "../b"},    {"/", "/"},
        {"/a/b/..", "/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::standardizePath(c.in), c.out) << c.in;
}

TEST(PathsTest, ComponentsAndExtensions) {
    // A URL is split like a path, and none of these files has to exist. A trailing slash does not
    // count as an empty component: dir/ yields dir.
    EXPECT_EQ(platform::lastPathComponent("Tavrelle/Videos/1_1.mp4"), "1_1.mp4");
    EXPECT_EQ(platform::lastPathComponent("https://h/x/abc.mov"), "abc.mov");
    EXPECT_EQ(platform::lastPathComponent("name.mp4"), "name.mp4");
    EXPECT_EQ(platform::lastPathComponent("dir/"), "dir");
    EXPECT_EQ(platform::lastPathComponent(""), "");
    EXPECT_EQ(platform::pathExtension("a/abc.mov"), "mov");
    EXPECT_EQ(platform::deletingPathExtension("abc.mov"), "abc");
    EXPECT_EQ(platform::appendPathComponent("/a/", "/b"), "/a/b");
    EXPECT_EQ(platform::deletingLastPathComponent("/a/b.zqt"), "/a");
}

TEST(PathsTest, DocumentsRootFollowsXdgDataHome) {
    setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
    EXPECT_EQ(platform::defaultDocumentsRoot(), "/tmp/xdg-data/Parvonel");
    // A relative XDG_DATA_HOME is treated as if it were unset, and the root falls back to
    // .local/share under HOME.
    setenv("XDG_DATA_HOME", "relative", 1);
    setenv("HOME", "/home/user", 1);
    EXPECT_EQ(platform::defaultDocumentsRoot(), "/home/user/.local/share/Parvonel");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::defaultDocumentsRoot(), "/home/user/.local/share/Parvonel");
}

TEST(FormatTest, RendersTheMessageFormats) {
    EXPECT_EQ(platform::format("Main window %@ dealloced.", "main_screen"),
              "Main window main_screen dealloced.");
    EXPECT_EQ(platform::format("%@ %ld", "Display", 2L), "Display 2");
    EXPECT_EQ(platform::format("RegisterEventHotKey() was failed : %d", -9878),
              "RegisterEventHotKey() was failed : -9878");
    EXPECT_EQ(platform::format("100%% %@", std::string("x")), "100% x");
    EXPECT_EQ(platform::format("%@_%@.zqt", "tavrellelist100", "1.0"), "tavrellelist100_1.0.zqt");
}

TEST(ClockTest, CalendarDaysCountMidnightsInTheLocalZone) {
    const char* zones[] = {"UTC0", "America/New_York", "Asia/Shanghai"};
    for (const char* zone : zones) {
        setenv("TZ", zone, 1);
        // Makes the C library reread TZ, so the midnights below are those of the new zone.
        tzset();
        double start = platform::localMidnight(2025, 12, 7);
        // 86399 seconds after midnight is 23:59:59, still the same day.
        EXPECT_EQ(platform::calendarDaysBetween(start, start + 86399), 0) << zone;
        EXPECT_EQ(platform::calendarDaysBetween(start, platform::localMidnight(2025, 12, 8)), 1);
        EXPECT_EQ(platform::calendarDaysBetween(start, platform::localMidnight(2025, 12, 17) + 5),
                  10);
        EXPECT_LT(platform::calendarDaysBetween(start, start - 10), 1);
        // Across a daylight-saving change: midnight to midnight is one day.
        double march8 = platform::localMidnight(2026, 3, 8);
        // In New York the clocks go forward during this day, so it lasts 23 hours, or 82800
        // seconds. Dividing by 86400 and rounding down would give 0 days instead of 1.
        EXPECT_EQ(platform::calendarDaysBetween(march8, platform::localMidnight(2026, 3, 9)), 1);
    }
    unsetenv("TZ");
    tzset();
}

class FilesTest : public ::testing::Test {
  protected:
    platform::sim::SimPlatform sim;
    // Built from sim, so it must stay declared after it. Nothing here creates the folder, so calls
    // that need it, such as mkfifo, come after a write or a create_directories.
    fs::path dir = sim.sandbox() / "files";
};

TEST_F(FilesTest, AtomicWriteReplacesWholeAndAFailedRenameKeepsTheOld) {
    fs::path target = dir / "sub" / "Preferences.json";
    ASSERT_TRUE(platform::writeFileAtomically(target, "old contents"));
    EXPECT_EQ(platform::readFile(target), "old contents");
    // Arms one failure: the next write fails at its rename and leaves the old contents, and the
    // one after it succeeds.
    platform::failNextAtomicRenameForTesting();
    EXPECT_FALSE(platform::writeFileAtomically(target, "new"));
    EXPECT_EQ(platform::readFile(target), "old contents");
    ASSERT_TRUE(platform::writeFileAtomically(target, "new"));
    EXPECT_EQ(platform::readFile(target), "new");
}

TEST_F(FilesTest, AtomicCopyOfAMissingSourceKeepsTheDestination) {
    fs::path dest = dir / "Videos" / "a.mp4";
    ASSERT_TRUE(platform::writeFileAtomically(dest, "video"));
    EXPECT_FALSE(platform::copyFileAtomically(dir / "missing.mp4", dest));
    EXPECT_EQ(platform::readFile(dest), "video");
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a copy
    // that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
    EXPECT_FALSE(platform::copyFileAtomically(dir / "fifo.mp4", dest));  // and does not block
    EXPECT_EQ(platform::readFile(dest), "video");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "src.mp4", "other"));
    EXPECT_TRUE(platform::copyFileAtomically(dir / "src.mp4", dest));
    EXPECT_EQ(platform::readFile(dest), "other");
    // No temporary files are left behind.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir / "Videos"))
        ++entries;
    // The sources lie one folder up, so anything in Videos besides a.mp4 would be a leftover of a
    // copy.
    EXPECT_EQ(entries, 1);
}

TEST_F(FilesTest, RegularFileReadRefusesSpecialFilesAndLargeOnes) {
    ASSERT_TRUE(platform::writeFileAtomically(dir / "plain.json", "{}"));
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.json");
    fs::create_symlink(dir / "plain.json", dir / "link.json");
    fs::create_directory(dir / "folder.json");
    ASSERT_TRUE(platform::writeFileAtomically(dir / "big.json", std::string(65, 'x')));
    using K = platform::Error::Kind;
    // With a limit of 64, the 65 bytes of big.json are one too many and give their own error kind.
    // A link is refused even when it leads to a plain file. The code is ENOENT for the missing
    // file and 0 where the reader itself refuses.
    struct Case {
        const char* name;
        std::optional<K> kind;  // nothing: read
        long code;
    } cases[] = {
        {"plain.json", std::nullopt, 0}, {"missing.json", K::File, ENOENT},
        {"fifo.json", K::File, 0},       {"zero.json", K::File, 0},
        {"link.json", K::File, 0},       {"folder.json", K::File, 0},
        {"big.json", K::TooLarge, 0},
    };
    for (const auto& c : cases) {
        const auto read = platform::readRegularFile(dir / c.name, 64);
        ASSERT_EQ(read.ok(), !c.kind) << c.name;
        if (read.ok())
            continue;
        EXPECT_EQ(read.error().kind, *c.kind) << c.name;
        EXPECT_EQ(read.error().code, c.code) << c.name;
        EXPECT_FALSE(read.error().message.empty()) << c.name;
        EXPECT_EQ(platform::isNoSuchFile(read.error()), c.code == ENOENT) << c.name;
    }
    EXPECT_EQ(*platform::readRegularFile(dir / "plain.json", 64), "{}");
    // The limit is inclusive: 65 bytes pass with a limit of 65.
    EXPECT_EQ(platform::readRegularFile(dir / "big.json", 65)->size(), 65u);
    // The armed failure is tied to one path. Reading big.json leaves it in place, the first read
    // of plain.json uses it up and the second succeeds.
    platform::failNextRegularFileReadForTesting(EACCES, dir / "plain.json");
    EXPECT_TRUE(platform::readRegularFile(dir / "big.json", 65).ok());  // another file reads
    EXPECT_EQ(platform::readRegularFile(dir / "plain.json", 64).error().code, EACCES);
    EXPECT_TRUE(platform::readRegularFile(dir / "plain.json", 64).ok());  // only the next one
}

TEST_F(FilesTest, NewFilesTakeTheirModeFromTheUmaskOrAreTheUsersOnly) {
    // Shared files get 0666 without the umask's bits, so 022 gives 0644 and 002 gives 0664. A
    // userOnly file is 0600 even under the umask 002.
    struct Case {
        mode_t umask;
        platform::FileAccess access;
        mode_t mode;
    } cases[] = {
        {022, platform::FileAccess::shared, 0644},
        {002, platform::FileAccess::shared, 0664},
        {077, platform::FileAccess::shared, 0600},
        {002, platform::FileAccess::userOnly, 0600},
    };
    for (const auto& c : cases) {
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        const mode_t old = ::umask(c.umask);
        // The same file is replaced in each round, so its mode must come from the new write: the
        // third case expects 0600 although the file was 0664 before.
        const fs::path target = dir / "modes" / "file";
        const bool written = platform::writeFileAtomically(target, "x", c.access);
        ::umask(old);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << std::oct << c.umask;
    }
}

TEST_F(FilesTest, OnlyTheProgramsOwnStaleTemporaryFilesAreRemoved) {
    // A temporary name is a dot, the target's name, a dot, six letters or digits and .tmp. The
    // refused names break this in some part, such as a missing leading dot, a hyphen among the
    // six, no name between the dots or five characters instead of six.
    const struct {
        const char* name;
        bool temporary;
    } names[] = {
        {".Preferences.json.Ab3xY9.tmp", true},
        {".a.mp4.000000.tmp", true},
        {".a.mp4.Ab3xY9.part", false},
        {"Preferences.json.Ab3xY9.tmp", false},
        {".a.mp4.Ab3x-9.tmp", false},
        {"..Ab3xY9.tmp", false},
        {".a.mp4.Ab3xY.tmp", false},
        {"notes.tmp", false},
    };
    for (const auto& n : names) {
        EXPECT_EQ(platform::isTemporaryFileName(n.name), n.temporary) << n.name;
        ASSERT_TRUE(platform::writeFileAtomically(dir / n.name, "12345"));
    }
    EXPECT_TRUE(platform::isTemporaryFileName(".a.mp4.Ab3xY9.part", ".part"));
    // A link of that shape, and what it points at, stay.
    ASSERT_TRUE(platform::writeFileAtomically(dir / "target", "keep"));
    // This link and the folder below have names of the temporary shape, so it is their file type
    // that must spare them.
    fs::create_symlink(dir / "target", dir / ".link.Ab3xY9.tmp");
    fs::create_directory(dir / ".folder.Ab3xY9.tmp");

    const auto removed = platform::removeStaleTemporaryFiles(dir);
    EXPECT_EQ(removed.count, 2u);
    EXPECT_EQ(removed.bytes, 10u);
    for (const auto& n : names)
        EXPECT_EQ(fs::exists(dir / n.name), !n.temporary) << n.name;
    EXPECT_TRUE(fs::is_symlink(dir / ".link.Ab3xY9.tmp"));
    EXPECT_TRUE(fs::is_directory(dir / ".folder.Ab3xY9.tmp"));
    EXPECT_EQ(platform::readFile(dir / "target"), "keep");
    EXPECT_EQ(platform::removeStaleTemporaryFiles(dir / "missing").count, 0u);
}

TEST_F(FilesTest, KeepingAsideNeverReplacesAnEarlierCopy) {
    const fs::path file = dir / "Preferences.json";
    // The plain .corrupt name is taken by a folder and .corrupt.1 by a file, so the two rounds
    // below must move on to .2 and .3.
    fs::create_directories(dir / "Preferences.json.corrupt");  // in the way
    ASSERT_TRUE(platform::writeFileAtomically(dir / "Preferences.json.corrupt.1", "first"));
    for (const char* text : {"second", "third"}) {
        ASSERT_TRUE(platform::writeFileAtomically(file, text));
        EXPECT_TRUE(platform::keepAside(file, ".corrupt").has_value());
        EXPECT_FALSE(fs::exists(file));
    }
    EXPECT_EQ(platform::readFile(dir / "Preferences.json.corrupt.1"), "first");
    EXPECT_EQ(platform::readFile(dir / "Preferences.json.corrupt.2"), "second");
    EXPECT_EQ(platform::readFile(dir / "Preferences.json.corrupt.3"), "third");
    EXPECT_FALSE(platform::keepAside(dir / "missing.json", ".corrupt").has_value());
}

TEST(FileNameTest, UnsafeNamesAreRefused) {
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a\nb", "\x7f"}) {
        EXPECT_FALSE(platform::isSafeFileName(bad)) << bad;
    }
    // The length is given because a C string would end at the zero byte and be checked as a plain
    // "a".
    EXPECT_FALSE(platform::isSafeFileName(std::string_view("a\0b", 3)));
    EXPECT_TRUE(platform::isSafeFileName("1_154884390000161.mp4"));
    EXPECT_TRUE(platform::isSafeFileName("..hidden.mp4"));
}

TEST_F(FilesTest, UserDefaultsPersistTypedValues) {
    fs::path file = dir / "defaults.json";
    {
        // This instance ends with the block, so the second one has to get the values from the
        // file.
        platform::UserDefaults defaults(file);
        EXPECT_FALSE(defaults.hasKey("kViewShowOnceKey"));
        EXPECT_EQ(defaults.integerForKey("kViewShowOnceKey"), 0);
        defaults.setInteger("kViewShowOnceKey", 10);
        defaults.setDouble("kQorinInstallTimeKey", 1766000000);
        defaults.setString("s", "text");
    }
    platform::UserDefaults again(file);
    EXPECT_EQ(again.integerForKey("kViewShowOnceKey"), 10);
    EXPECT_DOUBLE_EQ(again.doubleForKey("kQorinInstallTimeKey"), 1766000000);
    EXPECT_EQ(again.stringForKey("s"), "text");
    again.removeObject("s");
    EXPECT_FALSE(again.hasKey("s"));
}

TEST_F(FilesTest, UserDefaultsFromASpecialFileLiveInMemoryAndLeaveItAlone) {
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.json");
    for (const char* name : {"fifo.json", "zero.json"}) {
        // An ordinary read would wait on the pipe, or run on without end through /dev/zero.
        platform::UserDefaults defaults(dir / name);  // returns at once
        defaults.setInteger("kViewShowOnceKey", 2);
        EXPECT_EQ(defaults.integerForKey("kViewShowOnceKey"), 2) << name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.json"));
    EXPECT_TRUE(fs::is_symlink(dir / "zero.json"));
    platform::UserDefaults fresh(dir / "new.json");
    fresh.setInteger("kViewShowOnceKey", 2);
    // fresh is still alive, so the file must be on disk before its destructor runs, open to its
    // owner and no one else.
    EXPECT_EQ(fs::status(dir / "new.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(LocalizationTest, KeysAreTheirOwnEnglishText) {
    platform::Localization english;
    EXPECT_EQ(english.localized("Pause Video"), "Pause Video");
    EXPECT_EQ(english.localized("english_faq", ""), "");
    platform::Localization chinese({{"english_faq", "chinese_faq"}}, "zh");
    EXPECT_EQ(chinese.localized("english_faq", ""), "chinese_faq");
    setenv("LANG", "zh_CN.UTF-8", 1);
    // LC_ALL and LC_MESSAGES take precedence over LANG, so a value left in the environment could
    // decide the result.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    EXPECT_EQ(platform::Localization::environmentLanguage(), "zh");
    setenv("LANG", "C", 1);
    EXPECT_EQ(platform::Localization::environmentLanguage(), "en");
}

// Counts in static members, which can still be read after the shared instance is gone.
struct Counter {
    Counter() { ++made; }
    ~Counter() { ++gone; }
    static inline int made = 0;
    static inline int gone = 0;
};

TEST(SharedInstanceTest, MadeOnceAndDestroyedWithThePlatform) {
    {
        platform::sim::SimPlatform sim;
        EXPECT_EQ(&platform::shared<Counter>(), &platform::shared<Counter>());
        EXPECT_EQ(Counter::made, 1);
    }
    // The instance goes when sim is destroyed at the end of the block, not at program exit.
    EXPECT_EQ(Counter::gone, 1);
}

}  // namespace
