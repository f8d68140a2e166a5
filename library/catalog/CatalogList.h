#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parvonel {

// The password-based container around every catalog list: a 34-byte header
// (version, options, two 8-byte salts, a 16-byte IV), AES-256-CBC ciphertext
// with PKCS#7 padding, and an HMAC-SHA256 over header and ciphertext. Keys come
// from the password by PBKDF2-HMAC-SHA1 (10,000 rounds) with each key's salt.
namespace catalog_list {
inline constexpr std::uint8_t kVersion3 = 3;
inline constexpr std::uint8_t kVersion2 = 2;
inline constexpr std::uint8_t kOptionUsesPassword = 0x01;
inline constexpr std::size_t kSaltSize = 8;
inline constexpr std::size_t kIvSize = 16;
inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kHmacSize = 32;
inline constexpr std::size_t kBlockSize = 16;
inline constexpr std::size_t kHeaderSize = 2 + kSaltSize + kSaltSize + kIvSize;    // 34
inline constexpr std::size_t kMinimumSize = kHeaderSize + kBlockSize + kHmacSize;  // 82
inline constexpr int kPbkdf2Rounds = 10'000;

using Key = std::array<unsigned char, kKeySize>;

// The bytes the key derivation takes: the UTF-8 bytes for version 3; for
// version 2 those bytes cut to the password's length in UTF-16 units.
std::string passwordBytes(std::string_view password, std::uint8_t version);

// PBKDF2-HMAC-SHA1 with the container's round count; false when the library fails.
bool deriveKey(std::string_view passwordBytes, const unsigned char* salt, Key& key);
}  // namespace catalog_list

// Why a container could not be opened.
enum class CatalogListFailure {
    None = 0,
    HmacMismatch = 1,
    UnknownHeader = 2,
    NoKey,          // options without a password-derived key
    Truncated,      // a valid header but too short to hold one block and the HMAC
    PartialBlock,   // the ciphertext is not a whole number of blocks
    BadPadding,     // the cipher rejected the last block
    CipherFailure,  // the cipher could not be set up or run
};

// "HMAC Mismatch", "Unknown header", ... for messages and tests.
std::string_view catalogListFailureKind(CatalogListFailure failure);

// Opens a container with the list password. Nothing on failure, never a part of
// the plaintext: the HMAC is checked before anything is decrypted. A container
// shorter than 2 bytes or than its header gives an empty plaintext.
std::optional<std::string> decryptCatalogList(std::string_view data, std::string_view password,
                                              CatalogListFailure* failure = nullptr);

}  // namespace parvonel
