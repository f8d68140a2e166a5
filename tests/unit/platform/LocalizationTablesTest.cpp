// The program's texts against its tables: every key the code and the layouts
// look up has a Chinese entry, and no English text names another platform's
// things.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "platform/Localization.h"

namespace {

namespace fs = std::filesystem;

// The build defines PARVONEL_TEST_DATA, and the root is taken as two levels above it, so moving
// the data folder to another depth would shift the lookups below.
fs::path sourceRoot() {
    return fs::path(PARVONEL_TEST_DATA).parent_path().parent_path();
}

// A file that cannot be opened gives an empty string and no error, which a JSON parse without
// exceptions then turns into a discarded value.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keys are English texts; a symbol or a number in a layout is no key.
bool hasLetter(const std::string& text) {
    // isalpha needs a value in the range of unsigned char, and a plain char may be negative for
    // UTF-8 bytes.
    for (unsigned char c : text) {
        if (std::isalpha(c))
            return true;
    }
    return false;
}

// Encodes one code point in one, two or three bytes. The caller passes four hex digits, at most
// 0xFFFF, so no four-byte form is needed. For 0x2018 the three parts are 2, 0 and 0x18, which
// gives the bytes E2 80 98.
void appendUtf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The body of adjacent C++ string literals, joined and unescaped.
std::string joinLiterals(const std::string& literals) {
    // A backslash and the character after it are taken as one unit, so an escaped quote inside the
    // text does not end the literal.
    static const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    std::string joined;
    for (std::sregex_iterator it(literals.begin(), literals.end(), literal), end; it != end; ++it) {
        const std::string body = (*it)[1];
        for (std::size_t i = 0; i < body.size(); ++i) {
            // Needs the backslash, the u and four more characters, six in all. The index moves by
            // five here and by one more in the loop header.
            if (body[i] == '\\' && body.compare(i + 1, 1, "u") == 0 && i + 6 <= body.size()) {
                appendUtf8(joined, std::stoul(body.substr(i + 2, 4), nullptr, 16));
                i += 5;
            } else if (body[i] == '\\' && i + 1 < body.size()) {
                // n and t become a newline and a tab; another escaped character, such as a quote
                // or a backslash, stands for itself.
                char next = body[++i];
                joined += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                joined += body[i];
            }
        }
    }
    return joined;
}

// Keys in code: the literal given to localized() or taken as a menu title key.
void collectCodeKeys(const std::string& source, std::set<std::string>& keys) {
    // Matches one or more literals in a row, followed by a comma or a closing parenthesis. A call
    // with a variable, as in localized(key), gives no match.
    static const std::regex call(
        R"re(\b(?:localized|addMenuItem)\s*\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[,)])re");
    for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it)
        keys.insert(joinLiterals((*it)[1]));
}

// Walks the whole tree and takes the strings under four member names. Other members are searched
// deeper, while a number, a loose string or a discarded parse result adds nothing.
void collectJsonLayoutKeys(const nlohmann::json& node, std::set<std::string>& keys) {
    if (node.is_object()) {
        for (auto& [name, value] : node.items()) {
            if (value.is_string() &&
                (name == "text" || name == "title" || name == "toolTip" || name == "placeholder"))
                keys.insert(value.get<std::string>());
            else
                collectJsonLayoutKeys(value, keys);
        }
    } else if (node.is_array()) {
        for (const auto& value : node)
            collectJsonLayoutKeys(value, keys);
    }
}

std::string unescapeXml(std::string text) {
    // The ampersand entity comes last. If it were replaced first, an escaped ampersand followed by
    // "lt;" would form a new entity and wrongly end up as a less-than sign.
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

void collectUiLayoutKeys(const std::string& xml, std::set<std::string>& keys) {
    // Takes the string directly inside one of five named properties, so an objectName is passed
    // over. Extra attributes on either tag are allowed, but no further tag inside the text.
    static const std::regex property(
        R"re(<property name="(?:text|title|windowTitle|toolTip|placeholderText)"[^>]*>\s*<string[^>]*>([^<]*)</string>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), property), end; it != end; ++it)
        keys.insert(unescapeXml((*it)[1]));
}

// Every text the program looks up, with where it was found first.
std::map<std::string, std::string> scanUsedKeys() {
    // emplace keeps the first file in which a key turns up. Directory order is unspecified, so
    // that place may differ between machines; it serves the failure messages.
    std::map<std::string, std::string> found;
    const fs::path root = sourceRoot();
    for (const char* folder : {"app", "core", "library", "platform", "saver", "loginhelper"}) {
        // The directory iterator would throw on an absent folder.
        if (!fs::is_directory(root / folder))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::set<std::string> keys;
            collectCodeKeys(readText(entry.path()), keys);
            for (const auto& key : keys)
                found.emplace(key, fs::relative(entry.path(), root).string());
        }
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / "resources" / "layouts")) {
        std::set<std::string> keys;
        // Parsing runs with exceptions off, so a broken file adds no keys and does not end the
        // scan.
        if (entry.path().extension() == ".json")
            collectJsonLayoutKeys(nlohmann::json::parse(readText(entry.path()), nullptr, false),
                                  keys);
        else if (entry.path().extension() == ".ui")
            collectUiLayoutKeys(readText(entry.path()), keys);
        // Symbols and numbers are dropped for layouts alone; keys from code are kept as they are.
        for (const auto& key : keys) {
            if (hasLetter(key))
                found.emplace(key, fs::relative(entry.path(), root).string());
        }
    }
    return found;
}

// The scan reads the whole source tree, so it runs once on first use and the tests share its
// result.
const std::map<std::string, std::string>& usedKeys() {
    static const auto keys = scanUsedKeys();
    return keys;
}

// Gives the plain map, so a test can see that an entry is absent; localized() would hide that
// behind a fallback text.
std::map<std::string, std::string> table(const std::string& language) {
    return platform::Localization::readTable(sourceRoot() / "resources", language);
}

bool namesAnotherPlatform(const std::string& text) {
    // The word boundaries keep Machine and Docker from matching mac and dock. The optional space
    // lets both "AppStore" and "app store" match.
    static const std::regex words(
        R"re(\b(mac|macos|dock|finder|app ?store|status ?bar|menu ?bar)\b)re", std::regex::icase);
    return std::regex_search(text, words);
}

TEST(LocalizationTablesTest, KeyCollectorFindsLiteralsItIsMeantTo) {
    struct Case {
        const char* source;
        std::set<std::string> keys;
    };
    // The sources hold code as it is written, with the backslash and u2018 still separate
    // characters, while the expected keys hold the finished text. In the last case no literal
    // stands inside a call, so nothing is collected.
    const Case cases[] = {
        {R"(x = platform::localized("Pause Video");)", {"Pause Video"}},
        {"localized(\"Would you like \"\n    \"to hide?\")", {"Would you like to hide?"}},
        {R"(localized("Say \"hi\"", fallback))", {"Say \"hi\""}},
        {R"(localized("in \u2018Displays\u2019."))", {"in \u2018Displays\u2019."}},
        {R"(addMenuItem("Workshop", &AppDelegate::go);)", {"Workshop"}},
        {R"(localized(key); localized(c.text); "Not a key";)", {}},
    };
    for (const auto& c : cases) {
        std::set<std::string> keys;
        collectCodeKeys(c.source, keys);
        EXPECT_EQ(keys, c.keys) << c.source;
    }
    std::set<std::string> keys;
    collectUiLayoutKeys(R"(<property name="text"><string>Save &amp; close</string></property>)"
                        R"(<property name="objectName"><string>saveButton</string></property>)",
                        keys);
    EXPECT_EQ(keys, (std::set<std::string>{"Save & close"}));
}

TEST(LocalizationTablesTest, TablesAreObjectsOfStrings) {
    for (const char* language : {"en", "zh"}) {
        // A missing or broken file ends as a discarded value, which fails the is_object check with
        // the language named.
        auto json = nlohmann::json::parse(readText(sourceRoot() / "resources" / "localization" /
                                                   (std::string(language) + ".json")),
                                          nullptr, false);
        ASSERT_TRUE(json.is_object()) << language;
        for (auto& [key, value] : json.items())
            EXPECT_TRUE(value.is_string()) << language << ": " << key;
    }
}

TEST(LocalizationTablesTest, EveryTextInCodeAndLayoutsHasAChineseEntry) {
    const auto used = usedKeys();
    // Texts of the status menu, a notification and a layout must all be seen.
    for (const char* known : {"Quit Parvonel", "Aliyun init failed", "Got it"})
        EXPECT_TRUE(used.count(known)) << known;
    const auto chinese = table("zh");
    // A missing entry does not stop the loop, so one run lists them all, each with a file to look
    // in.
    for (const auto& [key, where] : used)
        EXPECT_TRUE(chinese.count(key))
            << "no Chinese entry for \"" << key << "\" (" << where << ")";
}

TEST(LocalizationTablesTest, EnglishTextsUseThisPlatformsWords) {
    const auto english = table("en");
    for (const auto& [key, where] : usedKeys()) {
        auto it = english.find(key);
        // The text shown is the table's entry, or the key itself if there is none. So the key "Mac
        // Display" passes as long as its entry reads "Main Display".
        const std::string& text = it == english.end() ? key : it->second;
        EXPECT_FALSE(namesAnotherPlatform(text)) << "\"" << text << "\" (" << where << ")";
    }
    // Also covers table entries that the scan did not find in use.
    for (const auto& [key, text] : english)
        EXPECT_FALSE(namesAnotherPlatform(text)) << "en.json: \"" << text << "\"";
    // Tries the pattern on known texts, so one that matches nothing would be noticed.
    EXPECT_TRUE(namesAnotherPlatform("Mac Display"));
    EXPECT_TRUE(namesAnotherPlatform("Rate Us in AppStore"));
    EXPECT_TRUE(namesAnotherPlatform("lives in the status bar"));
    EXPECT_FALSE(namesAnotherPlatform("Machine and Docker"));
}

TEST(LocalizationTablesTest, EnglishIsTheTableUnderEveryLanguage) {
    const fs::path resources = sourceRoot() / "resources";
    auto english = platform::Localization::load(resources, "en");
    EXPECT_EQ(english.localized("Mac Display"), "Main Display");
    EXPECT_EQ(english.localized("Pause Video"), "Pause Video");
    EXPECT_EQ(english.localized("english_faq", ""), "");
    auto chinese = platform::Localization::load(resources, "zh");
    EXPECT_EQ(chinese.localized("english_faq", ""), "chinese_faq");
    EXPECT_EQ(chinese.localized("A key no table has"), "A key no table has");
    // A key the language's table lacks reads as its English text.
    const fs::path scratch = fs::path(::testing::TempDir()) / "localization-fallback";
    fs::create_directories(scratch / "localization");
    // Each temporary stream closes at the end of its statement, so both files are complete before
    // load reads them. "Mac Display" is left out of the zh table to force the step down to
    // English.
    std::ofstream(scratch / "localization" / "en.json") << R"({"Mac Display": "Main Display"})";
    std::ofstream(scratch / "localization" / "zh.json") << R"({"Display": "显示器"})";
    auto partial = platform::Localization::load(scratch, "zh");
    EXPECT_EQ(partial.localized("Mac Display"), "Main Display");
    EXPECT_EQ(partial.localized("Display"), "显示器");
    fs::remove_all(scratch);
    // A language that is no plain code names no file.
    for (const char* odd : {"../zh", "", "zh/../en", "ZH"})
        EXPECT_EQ(platform::Localization::load(resources, odd).localized("english_faq", ""), "")
            << odd;
}

}  // namespace
