/*
 * Tests the encrypted list container from both ends: the writer in tools seals a text, the library
 * opens it, and published vectors tie both to the same byte format. The vector tests read records
 * from text files, open each container and then rebuild it from the same salts and IV. The
 * remaining tests build one good container with makeContainer, damage it in a known way and check
 * both the result and the failure kind. The expected kinds also fix the order of the checks:
 * length and header come before the HMAC, and plaintext comes out only after it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library/catalog/CatalogList.h"
#include "tools/catalog/CatalogWriter.h"

namespace parvonel {
namespace {

using Record = std::map<std::string, std::string>;

// Published vector files (copied into the test data): "key: value" lines,
// records split by blank lines. A file must hold the records it is known to.
std::vector<Record> readVectors(const std::string& relative, std::size_t expected) {
    std::ifstream in(std::string(PARVONEL_TEST_DATA) + "/container/" + relative);
    // EXPECT is used because gtest's ASSERT macros need a void function. With a missing file the
    // loop reads nothing, and the count check at the end fails as well.
    EXPECT_TRUE(in.is_open()) << relative;
    std::vector<Record> records;
    Record current;
    std::string line;
    // Only a record with a title counts, so several blank lines in a row, or a heading block
    // without a title, add nothing. The map is cleared in either case, so no key leaks into the
    // next record.
    auto flush = [&] {
        if (current.count("title"))
            records.push_back(current);
        current.clear();
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '#')
            continue;
        // The split is at the first colon, so a value may itself contain colons. A line without
        // any colon ends the record just as a blank line does.
        const auto colon = line.find(':');
        if (line.find_first_not_of(" \t\r") == std::string::npos || colon == std::string::npos) {
            flush();
            continue;
        }
        std::string value = line.substr(colon + 1);
        const auto first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        current[line.substr(0, colon)] = value;
    }
    // The last record may end at the end of the file with no blank line after it; without this
    // call it would be lost.
    flush();
    EXPECT_EQ(records.size(), expected) << relative;
    return records;
}

// Characters that are not hex digits are dropped first, so "01 02" and "0102" both give two bytes.
// An odd digit at the end is ignored. The cast to unsigned char is needed because isxdigit is
// undefined for negative char values.
std::string fromHex(const std::string& hex) {
    std::string out;
    std::string digits;
    for (char c : hex) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// Copies at most N bytes: longer input is cut, and shorter input leaves zeros at the end because
// the array is value-initialized.
template <std::size_t N>
std::array<unsigned char, N> arrayFromHex(const std::string& hex) {
    const std::string bytes = fromHex(hex);
    std::array<unsigned char, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

const char* kPassword = "qrv20251207";

// Salts and IV are fixed (1 to 8, 11 to 18, 0xA0 to 0xAF), so equal arguments give equal
// containers and the tests can rely on exact sizes and byte positions. Real randomness would make
// a failure impossible to repeat.
std::string makeContainer(const std::string& plain, std::uint8_t version = 3,
                          std::uint8_t options = 1, const char* password = kPassword) {
    tools::ContainerSettings s;
    s.version = version;
    s.options = options;
    for (std::size_t i = 0; i < s.encryptionSalt.size(); ++i) {
        s.encryptionSalt[i] = static_cast<unsigned char>(i + 1);
        s.hmacSalt[i] = static_cast<unsigned char>(i + 11);
    }
    for (std::size_t i = 0; i < s.iv.size(); ++i)
        s.iv[i] = static_cast<unsigned char>(0xA0 + i);
    return *tools::encryptCatalogList(plain, password, s);
}

struct VectorFile {
    const char* file;
    std::size_t count;
};

class PublishedVectors : public ::testing::TestWithParam<VectorFile> {};

// Works in both directions. Opening proves the reader; sealing the result again with the record's
// version, salts and IV must give the identical bytes, which proves the writer. The options byte
// stays at the writer's default, so that default has to match the vectors.
TEST_P(PublishedVectors, EveryPasswordVectorOpensAndTheWriterReproducesIt) {
    const auto records = readVectors(GetParam().file, GetParam().count);
    ASSERT_FALSE(records.empty());
    for (const auto& r : records) {
        SCOPED_TRACE(r.at("title"));
        const std::string container = fromHex(r.at("ciphertext_hex"));
        CatalogListFailure failure{};
        const auto plain = decryptCatalogList(container, r.at("password"), &failure);
        ASSERT_TRUE(plain.has_value()) << catalogListFailureKind(failure);
        EXPECT_EQ(*plain, fromHex(r.at("plaintext_hex")));

        tools::ContainerSettings s;
        s.version = static_cast<std::uint8_t>(std::stoi(r.at("version")));
        s.encryptionSalt = arrayFromHex<8>(r.at("enc_salt_hex"));
        s.hmacSalt = arrayFromHex<8>(r.at("hmac_salt_hex"));
        s.iv = arrayFromHex<16>(r.at("iv_hex"));
        EXPECT_EQ(tools::encryptCatalogList(*plain, r.at("password"), s), container);
    }
}

INSTANTIATE_TEST_SUITE_P(CatalogList, PublishedVectors,
                         ::testing::Values(VectorFile{"v3/password", 6},
                                           VectorFile{"v2/password", 1}));

TEST(CatalogList, KeyDerivationMatchesPublishedVectors) {
    for (const auto& [file, count] : {VectorFile{"v3/kdf", 6}, VectorFile{"v2/kdf", 4}}) {
        for (const auto& r : readVectors(file, count)) {
            SCOPED_TRACE(std::string(file) + ": " + r.at("title"));
            const auto version = static_cast<std::uint8_t>(std::stoi(r.at("version")));
            catalog_list::Key key{};
            const auto salt = arrayFromHex<8>(r.at("salt_hex"));
            // The password goes through passwordBytes first, because version 2 may shorten it
            // before the key is derived; the salt pointer must cover the 8 bytes prepared above.
            ASSERT_TRUE(catalog_list::deriveKey(
                catalog_list::passwordBytes(r.at("password"), version), salt.data(), key));
            EXPECT_EQ(std::string(key.begin(), key.end()), fromHex(r.at("key_hex")));
        }
    }
}

// These containers were sealed with a raw key, and their header says so. The reader must report
// NoKey from the header instead of trying the password and ending in an HMAC mismatch.
TEST(CatalogList, KeyOnlyVectorsCannotBeOpenedWithAPassword) {
    for (const auto& r : readVectors("v3/key", 4)) {
        SCOPED_TRACE(r.at("title"));
        CatalogListFailure failure{};
        EXPECT_FALSE(decryptCatalogList(fromHex(r.at("ciphertext_hex")), kPassword, &failure));
        EXPECT_EQ(failure, CatalogListFailure::NoKey);
    }
}

TEST(CatalogList, VersionTwoPasswordBytesAreCutToUtf16Length) {
    struct Case {
        const char* password;
        std::string expected;
    };
    // Four characters take 12 bytes in UTF-8 but 4 units in UTF-16, so version 2 keeps only the
    // first 4 bytes and cuts the second character apart. The emoji takes two units and the letter
    // one, so 3 of its 5 bytes remain. ASCII has one byte per unit and is unchanged.
    const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAF\x86\xE7\xA0\x81";  // 中文密码
    const std::string emoji =
        "\xF0\x9F\x98\x80"
        "a";  // 😀a
    const Case cases[] = {
        {"password", "password"},
        {chinese.c_str(), chinese.substr(0, 4)},
        {emoji.c_str(), emoji.substr(0, 3)},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(catalog_list::passwordBytes(c.password, 2), c.expected);
        EXPECT_EQ(catalog_list::passwordBytes(c.password, 3), c.password);
    }

    // A version 2 container keyed with the cut bytes opens with the whole password.
    tools::ContainerSettings s;
    s.version = 2;
    const auto container =
        tools::encryptCatalogListWithPasswordBytes("[1,2]", chinese.substr(0, 4), s);
    ASSERT_TRUE(container);
    EXPECT_EQ(decryptCatalogList(*container, chinese), "[1,2]");
    // The first character alone is one UTF-16 unit, so it is cut to the single byte E4. That
    // differs from the four bytes used as the key, although it is a prefix of the same password.
    EXPECT_FALSE(decryptCatalogList(*container, "\xE4\xB8\xAD"));
}

TEST(CatalogList, AsciiVersionTwoOpensLikeVersionThree) {
    EXPECT_EQ(decryptCatalogList(makeContainer("[\"x\"]", 2), kPassword), "[\"x\"]");
    EXPECT_EQ(decryptCatalogList(makeContainer("[\"x\"]", 3), kPassword), "[\"x\"]");
}

TEST(CatalogList, EverySingleByteChangeAfterTheOptionsFails) {
    // Salts, IV, one ciphertext block and the HMAC.
    const std::string good = makeContainer("[\"a.mp4\"]");
    ASSERT_EQ(good.size(), 82u);
    // Bytes 0 and 1 are left to the header test, since changing them can give other failures. From
    // byte 2 on, either a salt, the IV, the ciphertext or the HMAC itself is changed: even
    // positions flip the lowest bit, odd ones the highest.
    for (std::size_t i = 2; i < good.size(); ++i) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ (i % 2 ? 0x80 : 0x01));
        CatalogListFailure failure{};
        EXPECT_FALSE(decryptCatalogList(bad, kPassword, &failure)) << "byte " << i;
        EXPECT_EQ(failure, CatalogListFailure::HmacMismatch) << "byte " << i;
    }
}

TEST(CatalogList, HeaderBytesDecideTheOutcome) {
    const std::string good = makeContainer("[]");
    struct Case {
        std::uint8_t version;
        std::uint8_t options;
        bool opens;
        CatalogListFailure failure;
    };
    // The container is sealed once as version 3 with options 1, and only its first two bytes are
    // overwritten. The password is ASCII, so version 2 derives the same key and its mismatch comes
    // from the changed byte alone. Options 0xFF still has bit 0 set and therefore gets as far as
    // the HMAC, while 0 stops at NoKey.
    const Case cases[] = {
        {3, 1, true, CatalogListFailure::None},
        {2, 1, false, CatalogListFailure::HmacMismatch},  // version is authenticated
        {1, 1, false, CatalogListFailure::UnknownHeader},
        {4, 1, false, CatalogListFailure::UnknownHeader},
        {0, 1, false, CatalogListFailure::UnknownHeader},
        {3, 0, false, CatalogListFailure::NoKey},
        {3, 0xFF, false, CatalogListFailure::HmacMismatch},  // options are authenticated
    };
    for (const auto& c : cases) {
        std::string data = good;
        data[0] = static_cast<char>(c.version);
        data[1] = static_cast<char>(c.options);
        CatalogListFailure failure{};
        const auto plain = decryptCatalogList(data, kPassword, &failure);
        EXPECT_EQ(plain.has_value(), c.opens) << int(c.version) << "/" << int(c.options);
        EXPECT_EQ(failure, c.failure) << int(c.version) << "/" << int(c.options);
    }
    // Extra option bits written by the writer read like bit 0 alone.
    EXPECT_EQ(decryptCatalogList(makeContainer("[]", 3, 0xFF), kPassword), "[]");
}

TEST(CatalogList, ShortContainersNeverReadOutOfBounds) {
    const std::string good = makeContainer("");  // one padding block: 82 bytes
    ASSERT_EQ(good.size(), 82u);
    struct Case {
        std::size_t length;
        bool opens;
        CatalogListFailure failure;
    };
    // The header takes 34 bytes (version, options, two 8-byte salts, 16-byte IV) and the HMAC 32.
    // Below 34 bytes the input counts as an empty list text, not as an error. From 34 to 81 there
    // is a header but no room for one block and the HMAC, so it is Truncated; 34 + 16 + 32 = 82 is
    // the smallest full container.
    const Case cases[] = {
        {0, true, CatalogListFailure::None},        {1, true, CatalogListFailure::None},
        {33, true, CatalogListFailure::None},       {34, false, CatalogListFailure::Truncated},
        {66, false, CatalogListFailure::Truncated}, {81, false, CatalogListFailure::Truncated},
        {82, true, CatalogListFailure::None},
    };
    for (const auto& c : cases) {
        CatalogListFailure failure{};
        const auto plain = decryptCatalogList(good.substr(0, c.length), kPassword, &failure);
        EXPECT_EQ(plain.has_value(), c.opens) << c.length;
        EXPECT_EQ(failure, c.failure) << c.length;
        if (plain) {
            EXPECT_EQ(*plain, "") << c.length;
        }
    }
    // A single byte is not even a version.
    EXPECT_EQ(decryptCatalogList(std::string(1, '\x09'), kPassword), "");

    // Ciphertext that is not a whole number of blocks.
    std::string ragged = makeContainer(std::string(20, 'z'));
    ragged.insert(40, 1, 'x');
    CatalogListFailure failure{};
    EXPECT_FALSE(decryptCatalogList(ragged, kPassword, &failure));
    EXPECT_EQ(failure, CatalogListFailure::PartialBlock);
}

TEST(CatalogList, WrongPasswordNeverGivesPlaintext) {
    const std::string container = makeContainer("[{\"video_name\":\"a.mp4\"}]");
    // One digit changed, no password, other letter case, one character added: each gives the same
    // failure as a damaged container, since the reader cannot tell the two apart.
    for (const char* password : {"qrv20251208", "", "QRV20251207", "qrv202512070"}) {
        CatalogListFailure failure{};
        EXPECT_FALSE(decryptCatalogList(container, password, &failure)) << password;
        EXPECT_EQ(failure, CatalogListFailure::HmacMismatch) << password;
    }
}

}  // namespace
}  // namespace parvonel
