// parvonel-catalog-generator OUTDIR SETTINGS_JSON [--workshop N] [--exclusive N] [--plain]
//
// Writes OUTDIR/tavrellelist100.zqt and OUTDIR/tavrelle_exclusive100.zqt, the
// demo catalog, encrypted with the list password of SETTINGS_JSON. The same
// arguments always give the same bytes. --plain also writes the JSON text.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/Files.h"
#include "tools/catalog/CatalogWriter.h"

namespace {

// splitmix64: small, fast and the same everywhere.
class Sequence {
  public:
    // The seed is the whole state, so equal seeds give equal series; the repeatable output rests
    // on this.
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // Only the addition changes the state; the steps below mix a copy. Unsigned arithmetic
        // wraps by definition, so the overflow is intended and the same on each platform.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1; n must not be 0, as it is the divisor.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // Takes exactly one draw whatever the percentage: 35 is true for the draws 0 to 34.
    bool chance(unsigned percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

// One word in two languages. Keeping them in one entry lets a record pick both tags with the same
// index.
struct Tag {
    const char* english;
    const char* chinese;
};

// Ten categories, each with its own tag words.
constexpr Tag kTags[10][6] = {
    {{"Landscape", "风景"},
     {"Mountain", "山脉"},
     {"Lake", "湖泊"},
     {"Forest", "森林"},
     {"Sunset", "日落"},
     {"Snow", "雪景"}},
    {{"Anime", "动漫"},
     {"Cartoon", "卡通"},
     {"Fantasy", "奇幻"},
     {"Sakura", "樱花"},
     {"Hero", "英雄"},
     {"Cute", "可爱"}},
    {{"Game", "游戏"},
     {"Arena", "竞技"},
     {"Pixel", "像素"},
     {"Warrior", "战士"},
     {"Castle", "城堡"},
     {"Dragon", "巨龙"}},
    {{"Abstract", "抽象"},
     {"Particles", "粒子"},
     {"Gradient", "渐变"},
     {"Geometry", "几何"},
     {"Fluid", "流体"},
     {"Neon", "霓虹"}},
    {{"Animal", "动物"},
     {"Cat", "猫"},
     {"Bird", "鸟"},
     {"Fish", "鱼"},
     {"Wolf", "狼"},
     {"Butterfly", "蝴蝶"}},
    {{"City", "城市"},
     {"Night", "夜景"},
     {"Street", "街道"},
     {"Skyline", "天际线"},
     {"Rain", "雨"},
     {"Traffic", "车流"}},
    {{"Space", "太空"},
     {"Galaxy", "星系"},
     {"Planet", "行星"},
     {"Stars", "星空"},
     {"Nebula", "星云"},
     {"Aurora", "极光"}},
    {{"Film", "影视"},
     {"Scene", "场景"},
     {"Classic", "经典"},
     {"Cinema", "电影"},
     {"Retro", "复古"},
     {"Noir", "黑色"}},
    {{"Car", "汽车"},
     {"Racing", "赛车"},
     {"Road", "公路"},
     {"Drift", "漂移"},
     {"Engine", "引擎"},
     {"Speed", "速度"}},
    {{"People", "人物"},
     {"Dance", "舞蹈"},
     {"Music", "音乐"},
     {"Sport", "运动"},
     {"Portrait", "肖像"},
     {"Festival", "节日"}},
};

// Makes nine draws for each record, whatever their results and whether or not it is exclusive.
// Adding, removing or reordering a draw changes the rest of this record and the records after it.
nlohmann::json record(Sequence& seq, std::size_t index, bool exclusive) {
    const int category = static_cast<int>(seq.below(10)) + 1;
    nlohmann::json r = nlohmann::json::object();
    // Names like the catalog's own: category, then a 15-digit upload stamp.
    const std::uint64_t stamp = 154884390000000ull + index * 37 + seq.below(37);
    // Names do not repeat within a list, because each index owns a block of 37 stamps: index 0
    // ends in 000 to 036, index 1 in 037 to 073.
    r["video_name"] = std::to_string(category) + "_" + std::to_string(stamp) + ".mp4";
    r["category"] = std::to_string(category);
    // Exclusive records carry both paths. Of the others, the indexes 5, 18, 31 and so on get only
    // the first path, 9, 22, 35 and so on only the second, and the rest neither.
    if (exclusive) {
        r["video_path_hongkong"] = "Tavrelle/ExclusiveVideos/";
        r["video_path_hangzhou"] = "Tavrelle/ExclusiveVideos/";
    } else if (index % 13 == 5) {
        r["video_path_hongkong"] = "Tavrelle/CollectionVideos/Videos/";
    } else if (index % 13 == 9) {
        r["video_path_hangzhou"] = "Tavrelle/CollectionVideos/Videos/";
    }
    // One record in twenty on average gets 1 and one in twenty gets 2. Like the flags below, the
    // field is left out otherwise, not written as 0.
    const std::uint64_t wide = seq.below(20);
    if (wide == 0)
        r["is_widescreen"] = 1;
    else if (wide == 1)
        r["is_widescreen"] = 2;
    if (seq.chance(35))
        r["is_four_k"] = 1;
    if (seq.chance(60))
        r["is_looped"] = 1;
    if (seq.chance(15))
        r["has_audio"] = 1;
    if (seq.chance(10))
        r["is_popular"] = 1;
    if (seq.chance(40))
        r["is_at_work"] = 1;
    const auto& words = kTags[category - 1];
    // Starts at 1, so the second tag cannot repeat the category's first word: category 1 with a 2
    // here gives "Landscape,Lake".
    const std::size_t second = 1 + seq.below(5);
    r["eng_tag"] = std::string(words[0].english) + "," + words[second].english;
    r["china_tag"] = std::string(words[0].chinese) + "," + words[second].chinese;
    return r;
}

// One sequence runs through the whole list, so a shorter list is the beginning of a longer one
// with the same seed. The JSON library sorts object keys by default, which keeps the text stable
// too.
std::string catalogText(std::uint64_t seed, std::size_t count, bool exclusive) {
    Sequence seq(seed);
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(record(seq, i, exclusive));
    return list.dump();
}

bool writeList(const std::string& path, const std::string& plain, const std::string& password,
               std::uint64_t seed, bool alsoPlain) {
    // Salts and IV come from the seed to keep repeated runs identical byte for byte. The xor
    // starts this series at another state than the one catalogText() uses for the same seed.
    Sequence seq(seed ^ 0xC0FFEEull);
    parvonel::tools::ContainerSettings s;
    for (auto& b : s.encryptionSalt)
        b = static_cast<unsigned char>(seq.next());
    for (auto& b : s.hmacSalt)
        b = static_cast<unsigned char>(seq.next());
    for (auto& b : s.iv)
        b = static_cast<unsigned char>(seq.next());
    auto container = parvonel::tools::encryptCatalogList(plain, password, s);
    // Nothing is written when the encryption fails, and the plain copy follows only after the
    // container is on disk.
    if (!container || !platform::writeFileAtomically(path, *container))
        return false;
    return !alsoPlain || platform::writeFileAtomically(path + ".json", plain);
}

}  // namespace

// Exit codes: 2 for bad arguments, 1 for missing settings or a failed write, 0 when both lists are
// written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: parvonel-catalog-generator OUTDIR SETTINGS_JSON [--workshop N] "
                     "[--exclusive N] [--plain]\n";
        return 2;
    }
    const std::string outDir = argv[1];
    std::size_t workshop = 7200;
    std::size_t exclusive = 1800;
    bool plain = false;
    // An option that needs a value but comes last fails the i + 1 test and ends in the final
    // branch, as an unknown option does.
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--plain")
            plain = true;
        else if (arg == "--workshop" && i + 1 < argc)
            workshop = std::strtoul(argv[++i], nullptr, 10);
        else if (arg == "--exclusive" && i + 1 < argc)
            exclusive = std::strtoul(argv[++i], nullptr, 10);
        else
            return 2;
    }
    // An unreadable file becomes empty text, and the parser, with exceptions off, turns that into
    // a discarded value. Missing file, broken JSON and absent password thus share one message.
    auto settings = platform::readFile(argv[2]);
    const auto json = nlohmann::json::parse(settings.value_or(""), nullptr, false);
    if (!json.is_object() || !json.contains("list_password") ||
        !json["list_password"].is_string()) {
        std::cerr << "no list password in " << argv[2] << "\n";
        return 1;
    }
    const std::string password = json["list_password"].get<std::string>();
    // The second list is neither built nor written when the first fails.
    const bool ok = writeList(outDir + "/tavrellelist100.zqt", catalogText(100, workshop, false),
                              password, 100, plain) &&
                    writeList(outDir + "/tavrelle_exclusive100.zqt",
                              catalogText(104, exclusive, true), password, 104, plain);
    if (!ok) {
        std::cerr << "cannot write the lists to " << outDir << "\n";
        return 1;
    }
    return 0;
}
