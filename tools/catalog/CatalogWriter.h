#pragma once

// Writer of the catalog container, for building the built-in lists and test
// fixtures. The program itself only reads containers.

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/catalog/CatalogList.h"

namespace parvonel::tools {

struct ContainerSettings {
    std::uint8_t version = catalog_list::kVersion3;
    std::uint8_t options = catalog_list::kOptionUsesPassword;
    std::array<unsigned char, catalog_list::kSaltSize> encryptionSalt{};
    std::array<unsigned char, catalog_list::kSaltSize> hmacSalt{};
    std::array<unsigned char, catalog_list::kIvSize> iv{};
};

// Settings with fresh random salts and IV; nothing when the random source fails.
inline std::optional<ContainerSettings> randomContainerSettings(std::uint8_t version) {
    ContainerSettings s;
    s.version = version;
    if (RAND_bytes(s.encryptionSalt.data(), static_cast<int>(s.encryptionSalt.size())) != 1 ||
        RAND_bytes(s.hmacSalt.data(), static_cast<int>(s.hmacSalt.size())) != 1 ||
        RAND_bytes(s.iv.data(), static_cast<int>(s.iv.size())) != 1)
        return std::nullopt;
    return s;
}

// The container of the plaintext, or nothing when the crypto library fails.
// The header is always written with both salts, whatever the options say, so
// that tests can make containers with other option bits.
// The same with the key-derivation bytes given as they are (for tests of the
// version 2 password rule).
inline std::optional<std::string> encryptCatalogListWithPasswordBytes(std::string_view plaintext,
                                                                      std::string secret,
                                                                      const ContainerSettings& s) {
    using namespace catalog_list;
    Key cipherKey{};
    Key hmacKey{};
    struct Wipe {
        Key& a;
        Key& b;
        ~Wipe() {
            OPENSSL_cleanse(a.data(), a.size());
            OPENSSL_cleanse(b.data(), b.size());
        }
    } wipe{cipherKey, hmacKey};
    const bool derived = deriveKey(secret, s.encryptionSalt.data(), cipherKey) &&
                         deriveKey(secret, s.hmacSalt.data(), hmacKey);
    if (!secret.empty())
        OPENSSL_cleanse(secret.data(), secret.size());
    if (!derived)
        return std::nullopt;

    std::string out;
    out.reserve(kHeaderSize + plaintext.size() + kBlockSize + kHmacSize);
    out.push_back(static_cast<char>(s.version));
    out.push_back(static_cast<char>(s.options));
    out.append(reinterpret_cast<const char*>(s.encryptionSalt.data()), s.encryptionSalt.size());
    out.append(reinterpret_cast<const char*>(s.hmacSalt.data()), s.hmacSalt.size());
    out.append(reinterpret_cast<const char*>(s.iv.data()), s.iv.size());

    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, cipherKey.data(),
                                   s.iv.data()) != 1)
        return std::nullopt;
    const std::size_t start = out.size();
    out.resize(start + plaintext.size() + kBlockSize);
    auto* cipher = reinterpret_cast<unsigned char*>(out.data() + start);
    int written = 0;
    int finished = 0;
    if (EVP_EncryptUpdate(ctx.get(), cipher, &written,
                          reinterpret_cast<const unsigned char*>(plaintext.data()),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + written, &finished) != 1)
        return std::nullopt;
    out.resize(start + static_cast<std::size_t>(written + finished));

    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (HMAC(EVP_sha256(), hmacKey.data(), static_cast<int>(hmacKey.size()),
             reinterpret_cast<const unsigned char*>(out.data()), out.size(), mac,
             &macSize) == nullptr)
        return std::nullopt;
    out.append(reinterpret_cast<const char*>(mac), macSize);
    return out;
}

inline std::optional<std::string> encryptCatalogList(std::string_view plaintext,
                                                     std::string_view password,
                                                     const ContainerSettings& s) {
    return encryptCatalogListWithPasswordBytes(plaintext,
                                               catalog_list::passwordBytes(password, s.version), s);
}

}  // namespace parvonel::tools
