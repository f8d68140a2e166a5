/*
 * Turns an encrypted container and a password into plaintext, or into a reason for refusing it.
 * Sizes and header bytes are checked first, so the two slow key derivations run just for input of
 * a plausible shape. The password is shaped by the container's version and stretched with each
 * salt into a cipher key and an HMAC key; the HMAC key has to confirm the input before the cipher
 * key is put to use. Keys, password bytes and the working buffer live in holders that wipe them,
 * so the early returns need no cleanup of their own.
 */
#include "library/catalog/CatalogList.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <memory>

namespace parvonel {

namespace catalog_list {

std::string passwordBytes(std::string_view password, std::uint8_t version) {
    std::string bytes(password);
    if (version != kVersion2)
        return bytes;
    // UTF-16 length: one unit per code point, two for those beyond the BMP
    // (four-byte UTF-8 sequences).
    std::size_t units = 0;
    // Lead bytes count and continuation bytes (10xxxxxx) are skipped. For "pé", bytes 70 C3 A9,
    // units is 2, so a version 2 password loses its last byte and 70 C3 remains; pure ASCII is
    // never cut.
    for (unsigned char c : password) {
        if ((c & 0xC0) == 0x80)
            continue;
        units += (c >= 0xF0) ? 2 : 1;
    }
    if (units < bytes.size()) {
        // Wiped before the resize, which moves the end of the string but leaves the dropped bytes
        // in its buffer.
        OPENSSL_cleanse(bytes.data() + units, bytes.size() - units);
        bytes.resize(units);
    }
    return bytes;
}

bool deriveKey(std::string_view passwordBytes, const unsigned char* salt, Key& key) {
    return PKCS5_PBKDF2_HMAC_SHA1(passwordBytes.data(), static_cast<int>(passwordBytes.size()),
                                  salt, static_cast<int>(kSaltSize), kPbkdf2Rounds,
                                  static_cast<int>(key.size()), key.data()) == 1;
}

}  // namespace catalog_list

namespace {

using namespace catalog_list;

// Key material that is wiped however the read ends.
struct SecretKey {
    Key bytes{};
    ~SecretKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

// Wipes size() bytes at the end of its life, so the string must not be shrunk before then: bytes
// past the new end would be missed.
struct SecretString {
    std::string bytes;
    ~SecretString() {
        if (!bytes.empty())
            OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const unsigned char* bytesOf(std::string_view data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

std::optional<std::string> fail(CatalogListFailure reason, CatalogListFailure* out) {
    if (out)
        *out = reason;
    return std::nullopt;
}

}  // namespace

std::string_view catalogListFailureKind(CatalogListFailure failure) {
    switch (failure) {
        case CatalogListFailure::None:
            return "";
        case CatalogListFailure::HmacMismatch:
            return "HMAC Mismatch";
        case CatalogListFailure::UnknownHeader:
            return "Unknown header";
        case CatalogListFailure::NoKey:
            return "No key";
        case CatalogListFailure::Truncated:
            return "Truncated container";
        case CatalogListFailure::PartialBlock:
            return "Partial block";
        case CatalogListFailure::BadPadding:
            return "Bad padding";
        case CatalogListFailure::CipherFailure:
            return "Cipher failure";
    }
    return "";
}

std::optional<std::string> decryptCatalogList(std::string_view data, std::string_view password,
                                              CatalogListFailure* failure) {
    // Reset first, so the returns of an empty plaintext below leave None and not the reason of an
    // earlier call.
    if (failure)
        *failure = CatalogListFailure::None;
    if (data.size() < 2)
        return std::string();
    const auto version = static_cast<std::uint8_t>(data[0]);
    if (version != kVersion3 && version != kVersion2)
        return fail(CatalogListFailure::UnknownHeader, failure);
    const bool usesPassword = (static_cast<std::uint8_t>(data[1]) & kOptionUsesPassword) != 0;
    // Without the password option the header has no salts and is 2 + 16 = 18 bytes. A 20-byte
    // input thus fails with NoKey when the option is clear, but gives an empty plaintext when it
    // is set, being shorter than 34.
    const std::size_t headerSize = usesPassword ? kHeaderSize : 2 + kIvSize;
    if (data.size() < headerSize)
        return std::string();
    if (!usesPassword)
        return fail(CatalogListFailure::NoKey, failure);
    // Has to come before the subtraction below, which is unsigned and would wrap for a shorter
    // input. 82 bytes leave 82 - 34 - 32 = 16, one block; 90 bytes leave 24, a partial block.
    if (data.size() < kMinimumSize)
        return fail(CatalogListFailure::Truncated, failure);
    const std::size_t cipherSize = data.size() - kHeaderSize - kHmacSize;
    if (cipherSize % kBlockSize != 0)
        return fail(CatalogListFailure::PartialBlock, failure);

    const unsigned char* bytes = bytesOf(data);
    SecretKey cipherKey;
    SecretKey hmacKey;
    {
        // The inner scope wipes the password bytes as soon as both keys exist. Bytes 2 to 9 salt
        // the cipher key and bytes 10 to 17 the HMAC key; swapping them would make every HMAC
        // differ.
        SecretString secret{passwordBytes(password, version)};
        if (!deriveKey(secret.bytes, bytes + 2, cipherKey.bytes) ||
            !deriveKey(secret.bytes, bytes + 2 + kSaltSize, hmacKey.bytes))
            return fail(CatalogListFailure::CipherFailure, failure);
    }

    // Authenticate before decrypting: a forged or damaged container never
    // reaches the cipher, so its padding cannot be probed.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macSize = 0;
    if (HMAC(EVP_sha256(), hmacKey.bytes.data(), static_cast<int>(hmacKey.bytes.size()), bytes,
             data.size() - kHmacSize, mac, &macSize) == nullptr ||
        macSize != kHmacSize)
        return fail(CatalogListFailure::CipherFailure, failure);
    // CRYPTO_memcmp takes the same time wherever the first difference lies, which memcmp does not
    // promise.
    const bool macMatches = CRYPTO_memcmp(mac, bytes + data.size() - kHmacSize, kHmacSize) == 0;
    OPENSSL_cleanse(mac, sizeof mac);
    if (!macMatches)
        return fail(CatalogListFailure::HmacMismatch, failure);

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> ctx(EVP_CIPHER_CTX_new());
    // The IV is the last 16 bytes of the header, from offset 34 - 16 = 18.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, cipherKey.bytes.data(),
                                   bytes + kHeaderSize - kIvSize) != 1)
        return fail(CatalogListFailure::CipherFailure, failure);

    SecretString plain;
    // One block more than the ciphertext, the room OpenSSL asks for in a decrypting update.
    plain.bytes.resize(cipherSize + kBlockSize);
    auto* out = reinterpret_cast<unsigned char*>(plain.bytes.data());
    int written = 0;
    int finished = 0;
    if (EVP_DecryptUpdate(ctx.get(), out, &written, bytes + kHeaderSize,
                          static_cast<int>(cipherSize)) != 1)
        return fail(CatalogListFailure::CipherFailure, failure);
    // The update holds back the last block until its padding is checked here. For one block
    // carrying 5 bytes of text, written is 0 and finished is 5.
    if (EVP_DecryptFinal_ex(ctx.get(), out + written, &finished) != 1)
        return fail(CatalogListFailure::BadPadding, failure);
    std::string result(plain.bytes.data(), static_cast<std::size_t>(written + finished));
    return result;
}

}  // namespace parvonel
