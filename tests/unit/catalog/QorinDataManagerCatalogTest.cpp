/*
 * Tests the catalog manager from the files on disk to the list shown to the user. CatalogWorld
 * prepares a sim platform with its own resources, clock, time zone and HTTP answers, and the tests
 * place sealed lists there as built-in files, caches or web answers. commInit reads the local
 * lists and requests a longer one from both regions if a list is shorter than the day's release
 * count. Requests finish only when the sim's loop runs, so tests call settle or advance before
 * they look at results. The last tests cover the downloaded video files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/common/ImplementerSettings.h"
#include "library/catalog/QorinDataManager.h"
#include "platform/Files.h"
#include "platform/sim/SimPlatform.h"
#include "tools/catalog/CatalogWriter.h"

namespace parvonel {
namespace {

namespace fs = std::filesystem;
using platform::sim::SimHttpAnswer;

const char* kPassword = "qrv20251207";

// Fixed salts and IV make the same text give the same bytes, so a cache file can be compared with
// the answer it came from.
std::string seal(const std::string& plain, const char* password = kPassword) {
    tools::ContainerSettings s;
    s.encryptionSalt.fill(7);
    s.hmacSalt.fill(9);
    s.iv.fill(3);
    return *tools::encryptCatalogList(plain, password, s);
}

// n records "<prefix><i>.mp4", i from 0, in release order.
std::string listText(std::size_t n, const std::string& prefix = "v",
                     const std::string& extra = "") {
    // The extra text is pasted in as raw JSON behind the name, so it must start with a comma.
    // listText(2, "e") gives [{"video_name":"e0.mp4"},{"video_name":"e1.mp4"}].
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) {
        out += (i ? ",{" : "{") + std::string("\"video_name\":\"") + prefix + std::to_string(i) +
               ".mp4\"" + extra + "}";
    }
    return out + "]";
}

// The time zone for one test, restored afterwards.
class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        // The value is copied into a string because setenv may invalidate the pointer from getenv.
        // An empty optional means TZ was not set, and the destructor then removes it instead of
        // setting it to an empty text.
        if (const char* old = std::getenv("TZ"))
            previous_ = old;
        setenv("TZ", zone, 1);
        // The C library may keep using the old zone until tzset is called. The zone belongs to the
        // whole process, so two of these objects must end in the reverse order of their start.
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_)
            setenv("TZ", previous_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> previous_;
};

// The seconds are elapsed time, not a reading of the clock: on a day with a time change, 12 * 3600
// is not noon.
double at(int y, int m, int d, double secondsIntoDay = 0) {
    return platform::localMidnight(y, m, d) + secondsIntoDay;
}

// A sim platform with its own resources (version 3.2), both regions on the
// sim's transport, and the local time zone of Shanghai.
struct CatalogWorld {
    // The order of the members matters. The zone comes first, so it is in force before the sim
    // exists and is restored only after the sim is gone; the two paths below are built from the
    // sim's sandbox and must follow it.
    ScopedTimeZone zone{"Asia/Shanghai"};
    platform::sim::SimPlatform sim;
    fs::path resources = sim.sandbox() / "Resources";
    fs::path cacheFolder = sim.sandbox() / "Documents" / "JsonCache";

    CatalogWorld() {
        fs::create_directories(resources);
        sim.setBundle(platform::Bundle(
            resources, {{"CFBundleName", "Parvonel"}, {"CFBundleShortVersionString", "3.2"}}));
        auto& s = ImplementerSettings::sharedInstance();
        s.listPassword = kPassword;
        s.mainland.httpsBase = "https://hz.example/";
        s.hongkong.httpsBase = "https://hk.example/";
        // One o'clock on 2025-12-07 in Shanghai. On this day 5191 workshop and 227 exclusive
        // videos are released, the numbers that decide in later tests whether a request is made.
        sim.setWallClock(at(2025, 12, 7, 3600));
    }
    QorinDataManager& manager() { return QorinDataManager::sharedInstance(); }
    void builtIn(const std::string& name, const std::string& data) {
        // An ASSERT in a helper leaves only the helper; the test itself runs on with the failure
        // recorded. The name is given without its ending here, while cache() takes the full file
        // name.
        ASSERT_TRUE(platform::writeFileAtomically(resources / (name + ".zqt"), data));
    }
    void cache(const std::string& name, const std::string& data) {
        ASSERT_TRUE(platform::writeFileAtomically(cacheFolder / name, data));
    }
    void set(const std::string& url, SimHttpAnswer answer) {
        sim.simHttp().answer(url, std::move(answer));
    }
    std::size_t hits(const std::string& url) { return sim.simHttp().requestCount(url); }
    // Runs what is due now: answers without a delay arrive.
    bool settle() {
        // An answer with a delay is not due yet and keeps the result false; such tests must call
        // sim.advance first.
        sim.runPending();
        return manager().pendingListRequestCount() == 0;
    }
};

class CatalogManagerTest : public ::testing::Test {
  protected:
    CatalogWorld world;
};

TEST(CatalogReleaseCount, WholeLocalCalendarDaysSinceEachStart) {
    struct Case {
        const char* zone;
        bool exclusive;
        int y, m, d;
        double secondsIntoDay;
        std::int64_t expected;
    };
    // Workshop videos start at 5191 and grow by 4 a day from 2025-12-07, exclusive ones at 200 by
    // 3 a day from 2025-11-28; before the start the first number holds. On 2025-12-17 that is 5191
    // + 10 * 4 = 5231 and 200 + 19 * 3 = 257. In New York, 00:30 on 2026-03-09 is less than 92
    // times 24 hours after the start, so dividing elapsed seconds would give 91 days instead of
    // 92.
    const Case cases[] = {
        {"Asia/Shanghai", false, 2025, 11, 1, 0, 5191},
        {"Asia/Shanghai", false, 2025, 12, 7, 0, 5191},
        {"Asia/Shanghai", false, 2025, 12, 7, 86399, 5191},
        {"Asia/Shanghai", false, 2025, 12, 8, 0, 5195},
        {"Asia/Shanghai", false, 2025, 12, 17, 43200, 5231},
        {"Asia/Shanghai", false, 2026, 12, 18, 43200, 6695},
        {"Asia/Shanghai", true, 2025, 11, 28, 0, 200},
        {"Asia/Shanghai", true, 2025, 12, 7, 0, 227},
        {"Asia/Shanghai", true, 2025, 12, 17, 0, 257},
        {"Asia/Shanghai", true, 2025, 1, 1, 0, 200},
        {"Asia/Shanghai", true, 2026, 12, 18, 60, 1355},
        {"UTC", false, 2025, 12, 8, 1, 5195},
        // After the spring-forward night a calendar day is 23 hours long.
        {"America/New_York", false, 2026, 3, 9, 1800, 5191 + 4 * 92},
        {"America/New_York", true, 2026, 3, 9, 1800, 200 + 3 * 101},
        {"America/New_York", false, 2026, 3, 8, 86399 - 3600, 5191 + 4 * 91},
    };
    for (const auto& c : cases) {
        // The zone must be set before at() is called, since at() works out local midnight in the
        // zone then in force.
        ScopedTimeZone zone(c.zone);
        platform::sim::SimPlatform sim;
        sim.setWallClock(at(c.y, c.m, c.d, c.secondsIntoDay));
        EXPECT_EQ(QorinDataManager::getCurrentShowVideosCount(c.exclusive), c.expected)
            << c.zone << " " << c.y << "-" << c.m << "-" << c.d << " +" << c.secondsIntoDay
            << (c.exclusive ? " exclusive" : " workshop");
    }
}

TEST(CatalogBuiltInLists, CoverTodaysReleaseWithEveryKindOfRecord) {
    platform::sim::SimPlatform sim;  // the program's own resources
    // On this date 6695 workshop and 1355 exclusive videos are released, so the lists shipped with
    // the program must be at least that long.
    sim.setWallClock(at(2026, 12, 18, 43200));
    auto& manager = QorinDataManager::sharedInstance();
    const auto workshop = manager.allVideoListFromLocal();
    const auto exclusive = manager.allExclusiveVideosListFromLocal();
    ASSERT_GE(static_cast<std::int64_t>(workshop->size()),
              QorinDataManager::getCurrentShowVideosCount(false));
    ASSERT_GE(static_cast<std::int64_t>(exclusive->size()),
              QorinDataManager::getCurrentShowVideosCount(true));

    std::set<std::string> categories;
    std::set<std::int64_t> wide;
    bool fourK = false, looped = false, audio = false, popular = false, atWork = false;
    std::set<std::string> names;
    for (const auto& r : *workshop) {
        categories.insert(r.category());
        wide.insert(r.isWidescreen());
        fourK |= r.isFourK();
        looped |= r.isLooped();
        audio |= r.hasAudio();
        popular |= r.isPopular();
        atWork |= r.isAtWork();
        EXPECT_FALSE(r.engTag().empty());
        EXPECT_FALSE(r.chinaTag().empty());
        EXPECT_FALSE(r.isExclusive());
        names.insert(r.videoName());
    }
    EXPECT_EQ(categories.size(), 10u);
    EXPECT_EQ(wide, (std::set<std::int64_t>{0, 1, 2}));
    EXPECT_TRUE(fourK && looped && audio && popular && atWork);
    // A set drops duplicates, so equal sizes mean that no video name occurs twice.
    EXPECT_EQ(names.size(), workshop->size());
    for (const auto& r : *exclusive)
        EXPECT_TRUE(r.isExclusive() && r.isFourK() && r.isLooped());
}

TEST_F(CatalogManagerTest, ReleasedPartIsAPrefixNewestFirst) {
    EXPECT_TRUE(world.manager().getVideosList(false).empty());  // before the start

    world.builtIn("tavrellelist100", seal(listText(100)));
    world.builtIn("tavrelle_exclusive100", seal(listText(6000, "e")));
    world.manager().configLocalVideos();
    // One day after the workshop start gives 5191 + 4, and ten days after the exclusive start 200
    // + 30. The workshop list holds only 100 records, so all of them are shown; the exclusive list
    // is cut to its first 230 and then reversed, which puts e229 in front.
    world.sim.setWallClock(at(2025, 12, 8, 10));  // 5195 workshop, 230 exclusive

    const auto workshop = world.manager().getVideosList(false);
    ASSERT_EQ(workshop.size(), 100u);
    EXPECT_EQ(workshop.front().videoName(), "v99.mp4");
    EXPECT_EQ(workshop.back().videoName(), "v0.mp4");
    const auto exclusive = world.manager().getVideosList(true);
    ASSERT_EQ(exclusive.size(), 230u);
    EXPECT_EQ(exclusive.front().videoName(), "e229.mp4");
    EXPECT_EQ(exclusive.back().videoName(), "e0.mp4");

    // The next day releases more without any request.
    world.sim.setWallClock(at(2025, 12, 9, 10));
    // The cut is made at each call from the current clock: 200 + 11 * 3 = 233.
    EXPECT_EQ(world.manager().getVideosList(true).size(), 233u);
}

TEST_F(CatalogManagerTest, FirstStartOfAVersionDropsOlderCachesAndReadsTheBuiltInList) {
    world.builtIn("tavrellelist100", seal(listText(5200)));
    world.builtIn("tavrelle_exclusive100", seal(listText(300, "e")));
    // There is no workshop cache for 3.2 yet, so files with the list's name anywhere in theirs are
    // dropped, even "notes-tavrellelist100". The exclusive cache for 3.2 exists, and there the 3.1
    // file stays.
    world.cache("tavrellelist100_3.1.zqt", seal(listText(50)));
    world.cache("tavrellelist100_3.0.zqt", "old");
    world.cache("notes-tavrellelist100", "old");
    world.cache("tavrelle_exclusive100_3.1.zqt", "old exclusive");
    world.cache("tavrelle_exclusive100_3.2.zqt", seal(listText(320, "c")));
    world.cache("unrelated.txt", "keep");

    world.manager().commInit();
    EXPECT_EQ(world.manager().cachePopurlarPath(),
              (world.cacheFolder / "tavrellelist100_3.2.zqt").string());
    EXPECT_EQ(world.manager().cacheExclusivePath(),
              (world.cacheFolder / "tavrelle_exclusive100_3.2.zqt").string());
    EXPECT_TRUE(fs::is_directory(world.sim.sandbox() / "Documents" / "Videos"));
    EXPECT_TRUE(world.manager().hangzhouClient() && world.manager().hongkongClient());

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(world.cacheFolder))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"tavrelle_exclusive100_3.1.zqt",
                                           "tavrelle_exclusive100_3.2.zqt", "unrelated.txt"}));
    // The workshop list comes from the built-in file with 5200 records. The exclusive one comes
    // from its cache, as the 320 records and the name c0.mp4 show; the built-in file has 300.
    EXPECT_EQ(world.manager().allPopurlarVideosArray()->size(), 5200u);
    ASSERT_EQ(world.manager().allExclusiveVideosArray()->size(), 320u);
    EXPECT_EQ(world.manager().allExclusiveVideosArray()->front().videoName(), "c0.mp4");
    // Both lists are as long as the day's count: no request at start.
    EXPECT_EQ(world.manager().pendingListRequestCount(), 0u);
    EXPECT_EQ(world.hits("https://hz.example/Tavrelle/tavrellelist239.zqt"), 0u);

    // A later start reads the cache of its version.
    world.cache("tavrellelist100_3.2.zqt", seal(listText(70, "w")));
    world.manager().configLocalVideos();
    // The cache wins by being there, not by its length: 70 records replace the 5200 built-in ones.
    EXPECT_EQ(world.manager().allPopurlarVideosArray()->size(), 70u);
}

TEST_F(CatalogManagerTest, ExclusiveRecordsAreAlwaysMarked) {
    world.builtIn("tavrelle_exclusive100",
                  seal(listText(3, "e", ",\"is_four_k\":0,\"is_looped\":false")));
    const auto list = world.manager().allExclusiveVideosListFromLocal();
    ASSERT_EQ(list->size(), 3u);
    for (const auto& r : *list) {
        EXPECT_TRUE(r.isFourK());
        EXPECT_TRUE(r.isLooped());
        EXPECT_TRUE(r.isExclusive());
        EXPECT_EQ(r.tagsString(), "(4K, Loop)");
    }
}

TEST_F(CatalogManagerTest, ElementsThatAreNoSafeRecordAreSkipped) {
    // Each element fails alone and the rest of the list is kept. ok2 and ok3 have good names but a
    // bad folder for one region, which is enough to drop them, so only ok1 and ok4 remain, in
    // their old order.
    const std::string plain = R"([{"video_name":"ok1.mp4"},{"video_name":"../x.mp4"},5,
        {"video_name":"a/b.mp4"},{"eng_tag":[1],"video_name":"bad.mp4"},"text",
        {"video_name":"ok2.mp4","video_path_hongkong":"/etc"},{"video_name":""},
        {"video_name":"q?.mp4"},{"video_name":"ok3.mp4","video_path_hangzhou":"a/../../b"},
        {"video_name":"ok4.mp4","video_path_hangzhou":"Tavrelle/x/"}])";
    world.builtIn("tavrellelist100", seal(plain));
    const auto list = world.manager().allVideoListFromLocal();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].videoName(), "ok1.mp4");
    EXPECT_EQ((*list)[1].videoName(), "ok4.mp4");
}

TEST_F(CatalogManagerTest, ACacheThatIsNoRegularFileIsNeverRead) {
    world.builtIn("tavrellelist100", seal(listText(5)));
    world.manager().commInit();
    const fs::path cache = world.manager().cachePopurlarPath();
    // A FIFO would block the start for good; a link to /dev/zero would fill memory.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(cache.c_str(), 0600), 0); }},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", cache); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        // mkfifo and create_symlink both fail if the path exists, so the previous case is cleared
        // first. remove deletes the link itself, not /dev/zero.
        fs::remove(cache);
        make();
        // Something at the cache path keeps the manager from falling back to the five built-in
        // records; the list is empty rather than five long.
        EXPECT_TRUE(world.manager().allVideoListFromLocal()->empty());
    }
}

TEST_F(CatalogManagerTest, UnreadableListsGiveAnEmptyList) {
    // The cases fail at different stages. An empty file opens as an empty text, which is no list.
    // The 500 equal bytes have a valid version and bit 0 of the options set, but 500 - 66 = 434
    // bytes of ciphertext are not a whole number of 16-byte blocks.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"missing", std::nullopt},
        {"empty file", std::string()},
        {"wrong password", seal(listText(5), "abc12345678")},
        {"not JSON", seal("not json")},
        {"an object", seal("{\"video_name\":\"a.mp4\"}")},
        {"random bytes", std::string(500, '\x03')},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        fs::remove(world.resources / "tavrellelist100.zqt");
        if (data)
            world.builtIn("tavrellelist100", *data);
        const auto list = world.manager().allVideoListFromLocal();
        // Callers use the list without a check for null, so a failed read must still give a list
        // object.
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->empty());
    }
}

// Refresh from both regions. The mainland answers first; the Hong Kong
// answer is held until the mainland one has been handled.
TEST(CatalogRefresh, AnswersFromBothRegionsReplaceOnlyWithLongerLists) {
    enum class Cache { None, Mainland, Hongkong };
    struct Case {
        const char* name;
        std::optional<SimHttpAnswer> mainland;
        std::optional<SimHttpAnswer> hongkong;
        std::size_t held;
        int completions;
        // The three results are separate: how many records are held at the end, how often the
        // callback ran, and which region's bytes are in the cache file.
        Cache cache;
    };
    auto ok = [](const std::string& data) {
        return SimHttpAnswer::with(200, "application/octet-stream", data);
    };
    auto cut = [&](const std::string& data) {
        auto a = ok(data.substr(0, data.size() / 2));
        // Announces the full length but sends only half the bytes, as a broken connection would.
        a.contentLength = static_cast<std::int64_t>(data.size());
        return a;
    };
    const std::string longer = seal(listText(5300, "m"));
    const std::string longest = seal(listText(5400, "h"));
    // The held list is replaced, and the callback run, only by a longer list. The cache follows
    // the last answer that could be read as a list, even a shorter or empty one: after "longest,
    // then shorter" 5400 records are held, but the file has the 5300. Answers that cannot be read
    // change neither.
    const Case cases[] = {
        {"404 from both", std::nullopt, std::nullopt, 5200, 0, Cache::None},
        {"empty array", ok(seal("[]")), std::nullopt, 5200, 0, Cache::Mainland},
        {"longer, then longer still", ok(longer), ok(longest), 5400, 2, Cache::Hongkong},
        {"longest, then shorter", ok(longest), ok(longer), 5400, 1, Cache::Hongkong},
        {"wrong password", ok(seal(listText(5300), "abc12345678")), std::nullopt, 5200, 0,
         Cache::None},
        {"cut-off answer", cut(longer), std::nullopt, 5200, 0, Cache::None},
        {"portal page, then a list", SimHttpAnswer::with(200, "text/html", "<html>login</html>"),
         ok(longer), 5300, 1, Cache::Hongkong},
        {"a list, then a cut-off one", ok(longer), cut(longest), 5300, 1, Cache::Mainland},
        {"server error", SimHttpAnswer::with(500, "text/plain", "oops"), std::nullopt, 5200, 0,
         Cache::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must start without a cache file; one left by the case before would be read
        // instead of the 5200 built-in records.
        CatalogWorld world;
        world.builtIn("tavrellelist100", seal(listText(5200)));
        world.builtIn("tavrelle_exclusive100", seal(listText(300, "e")));
        world.manager().commInit();
        ASSERT_EQ(world.manager().pendingListRequestCount(), 0u);

        const std::string hz = "https://hz.example/Tavrelle/tavrellelist239.zqt";
        const std::string hk = "https://hk.example/Tavrelle/tavrellelist239.zqt";
        if (c.mainland)
            world.set(hz, *c.mainland);
        auto hongkong = c.hongkong.value_or(SimHttpAnswer::with(404, "text/plain", ""));
        // The delay fixes the order of the two answers, on which the expected cache and the number
        // of completions depend.
        hongkong.delay = 1;
        world.set(hk, hongkong);

        // 100 days after the start, 5191 + 400 = 5591 are released. The start on 2025-12-07 needed
        // no request with 5200 records; now even the longest answer stays below the count, so the
        // refresh is due in every case.
        world.sim.setWallClock(at(2026, 3, 17, 60));  // 5591 released
        int completions = 0;
        world.manager().updatePopurlarVideosFromWeb([&] { ++completions; });
        world.sim.runPending();
        // Only the mainland answer has been handled here. The one request left is the delayed one
        // to Hong Kong, which advance(1) then brings in.
        EXPECT_EQ(world.manager().pendingListRequestCount(), 1u);
        world.sim.advance(1);
        ASSERT_TRUE(world.settle());

        EXPECT_EQ(world.hits(hz), 1u);
        EXPECT_EQ(world.hits(hk), 1u);
        EXPECT_EQ(world.manager().allPopurlarVideosArray()->size(), c.held);
        EXPECT_EQ(completions, c.completions);
        const auto cached = platform::readFile(world.manager().cachePopurlarPath());
        switch (c.cache) {
            case Cache::None:
                EXPECT_FALSE(cached);
                break;
            case Cache::Mainland:
                EXPECT_EQ(cached, c.mainland->chunks.at(0).bytes);
                break;
            case Cache::Hongkong:
                EXPECT_EQ(cached, c.hongkong->chunks.at(0).bytes);
                break;
        }
    }
}

TEST_F(CatalogManagerTest, NoRequestWhileTheHeldListCoversTheCount) {
    // Both lists are exactly as long as the day's count, the limit at which no request is needed;
    // one record fewer would start one. Without a request the callback is not run either.
    world.builtIn("tavrellelist100", seal(listText(5191)));
    world.builtIn("tavrelle_exclusive100", seal(listText(227, "e")));  // 227 on 2025-12-07
    world.manager().commInit();
    int completions = 0;
    world.manager().updatePopurlarVideosFromWeb([&] { ++completions; });
    world.manager().updateExclusiveVideosFromWeb([&] { ++completions; });
    EXPECT_EQ(world.manager().pendingListRequestCount(), 0u);
    world.sim.runPending();
    EXPECT_EQ(completions, 0);
}

TEST_F(CatalogManagerTest, ExclusiveRefreshMarksTheNewRecords) {
    world.builtIn("tavrellelist100", seal(listText(5191)));
    // 20 records are fewer than the 227 released, so commInit itself starts the refresh. The
    // workshop list has exactly its 5191 and stays out of it.
    world.builtIn("tavrelle_exclusive100", seal(listText(20, "e")));
    world.set("https://hk.example/Tavrelle/tavrelle_exclusive104.zqt",
              SimHttpAnswer::with(200, "binary/octet-stream",
                                  seal(listText(250, "x", ",\"is_four_k\":0"))));
    world.manager().commInit();  // requests the exclusive list from both regions
    ASSERT_TRUE(world.settle());
    EXPECT_EQ(world.hits("https://hz.example/Tavrelle/tavrelle_exclusive104.zqt"), 1u);
    const auto& held = world.manager().allExclusiveVideosArray();
    ASSERT_EQ(held->size(), 250u);
    // The answer says is_four_k 0, so the marks are set on lists from the web just as on local
    // ones.
    EXPECT_TRUE(held->front().isFourK() && held->front().isExclusive() && held->back().isLooped());
    // All 250 records are held, but only the released 227 are shown.
    EXPECT_EQ(world.manager().getVideosList(true).size(), 227u);  // released on 2025-12-07
}

TEST(CatalogStart, ListsReadOffTheMainThreadEndAsTheyDoInPlace) {
    const std::string hz = "https://hz.example/Tavrelle/tavrelle_exclusive104.zqt";
    for (const bool offMainThread : {false, true}) {
        SCOPED_TRACE(offMainThread ? "off the main thread" : "in place");
        CatalogWorld world;
        world.builtIn("tavrellelist100", seal(listText(5191)));
        world.builtIn("tavrelle_exclusive100", seal(listText(20, "e")));
        world.set(hz, SimHttpAnswer::with(200, "binary/octet-stream", seal(listText(250, "x"))));
        auto& manager = world.manager();
        manager.readLocalListsOffMainThread(offMainThread);
        manager.commInit();
        // Off the main thread the refresh waits for the lists to arrive on
        // the main run loop; a reader before then waits for them.
        EXPECT_EQ(manager.pendingListRequestCount(), offMainThread ? 0u : 2u);
        EXPECT_EQ(manager.getVideosList(true).size(), 20u);
        EXPECT_EQ(manager.allPopurlarVideosArray()->size(), 5191u);
        // Reading the lists early must not start the refresh; that still waits for the main loop,
        // so the count is the same as before.
        EXPECT_EQ(manager.pendingListRequestCount(), offMainThread ? 0u : 2u);

        ASSERT_TRUE(world.settle());
        EXPECT_EQ(world.hits(hz), 1u);
        // Off the main thread, too, the length is compared only after the lists have arrived; an
        // empty list at that point would cause a workshop request.
        EXPECT_EQ(world.hits("https://hz.example/Tavrelle/tavrellelist239.zqt"), 0u);
        ASSERT_EQ(manager.allExclusiveVideosArray()->size(), 250u);
        EXPECT_TRUE(manager.allExclusiveVideosArray()->front().isExclusive());
        world.sim.runPending();  // the arrival refreshes once only
        EXPECT_EQ(world.hits(hz), 1u);
    }
}

TEST_F(CatalogManagerTest, OneRemoteListGivesPlainRecordsOrCallsTheFailure) {
    world.set(
        "https://lists.example/list.zqt",
        SimHttpAnswer::with(200, "text/plain", seal(listText(4, "p", ",\"is_exclusive\":0"))));
    std::optional<QorinDataManager::VideoList> got;
    int failures = 0;
    const std::string cachePath = (world.sim.sandbox() / "c" / "list.zqt").string();
    // This call works on any address and does not apply the exclusive marks, so the flags stay as
    // the file has them. The result goes only to the callbacks: one for a list, the other for a
    // failure such as the missing address below.
    world.manager().allVideoListFromWeb(
        "https://lists.example/list.zqt", cachePath, [&](const auto& list) { got = list; },
        [&] { ++failures; });
    world.manager().allVideoListFromWeb(
        "https://lists.example/missing.zqt", cachePath, [&](const auto& list) { got = list; },
        [&] { ++failures; });
    ASSERT_TRUE(world.settle());
    ASSERT_TRUE(got);
    ASSERT_EQ((*got)->size(), 4u);
    EXPECT_FALSE((*got)->front().isFourK());
    EXPECT_EQ(failures, 1);
    // The test does not create the folder "c", so storing the answer has to create it. The failed
    // second request, given the same path, leaves the file in place.
    EXPECT_TRUE(platform::fileExists(cachePath));
}

TEST_F(CatalogManagerTest, LocalVideoStateAndList) {
    const fs::path videos = world.sim.sandbox() / "Documents" / "Videos";
    ASSERT_TRUE(platform::writeFileAtomically(videos / "a.mp4", "a"));
    ASSERT_TRUE(platform::writeFileAtomically(videos / "b.MP4", "b"));
    ASSERT_TRUE(platform::writeFileAtomically(videos / "sub" / "c.mov", "c"));
    ASSERT_TRUE(platform::writeFileAtomically(videos / "d.txt", "d"));
    auto& m = world.manager();
    // Only the last part of the key is looked up in the Videos folder, so any folder in front
    // gives the same state. 2 means the file is there, 0 that it is not.
    EXPECT_EQ(m.fetchVideoState("Tavrelle/Other/a.mp4"), 2);
    EXPECT_EQ(m.fetchVideoState("Tavrelle/CollectionVideos/Videos/z.mp4"), 0);
    EXPECT_EQ(m.fetchVideoState("Tavrelle/x/b.mp4"), 0);  // names are exact

    const auto listed = QorinDataManager::allDownloadedVideoList();
    // Subfolders are searched and their names kept in the result. The ending is matched with its
    // letter case, so b.MP4 is left out along with the text file.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"a.mp4", "sub/c.mov"}));

    m.deleteVideo("anything/a.mp4");
    EXPECT_FALSE(fs::exists(videos / "a.mp4"));
    // Both checks ask the same question; together they tie the constant to the number 0.
    EXPECT_EQ(m.fetchVideoState("a.mp4"), kVideoNotDownloaded);
    EXPECT_EQ(m.fetchVideoState("a.mp4"), 0);
    m.deleteVideo("anything/a.mp4");  // already gone: nothing happens
}

TEST_F(CatalogManagerTest, DownloadedVideosAreListedNewestFirst) {
    const fs::path videos = world.sim.sandbox() / "Documents" / "Videos";
    const auto now = fs::file_time_type::clock::now();
    // Written in an order that is neither the age nor the name order.
    const std::pair<const char*, int> files[] = {
        {"b.mp4", 30}, {"d.mov", 10}, {"a.mpg", 20}, {"c.mp4", 40}};
    for (const auto& [name, ageMinutes] : files) {
        ASSERT_TRUE(platform::writeFileAtomically(videos / name, name));
        // The times are set by hand from one common "now". Files written within moments of each
        // other could share a time stamp, and their order would then be left to chance.
        fs::last_write_time(videos / name, now - std::chrono::minutes(ageMinutes));
    }
    EXPECT_EQ(QorinDataManager::allDownloadedVideoList(),
              (std::vector<std::string>{"d.mov", "a.mpg", "b.mp4", "c.mp4"}));
}

}  // namespace
}  // namespace parvonel
