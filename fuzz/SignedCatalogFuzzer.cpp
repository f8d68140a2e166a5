// The catalog lists past their signature. The first byte chooses the form of
// the rest: even, a list's plaintext, put into a container by the writer;
// odd, a container whose HMAC is made valid again. Either way the program's
// reader opens it and reads its records, and every kept record must land in
// "Videos". Bit 1 of the first byte reads the list as the exclusive one.
#include <openssl/hmac.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "core/common/ImplementerSettings.h"
#include "library/catalog/CatalogList.h"
#include "library/catalog/QorinDataManager.h"
#include "tools/catalog/CatalogWriter.h"

namespace {
using namespace parvonel::catalog_list;

const std::string& password() {
    return parvonel::ImplementerSettings::sharedInstance().listPassword;
}

// The HMAC key of the last salt seen: mutations mostly keep the salt, and a
// key derivation costs as much as everything else together.
bool resign(std::string& container) {
    if (container.size() < kMinimumSize || static_cast<std::uint8_t>(container[0]) > kVersion3)
        return false;
    static std::string lastSalt;
    static Key key{};
    const std::string salt = container.substr(2 + kSaltSize, kSaltSize);
    if (salt != lastSalt) {
        const auto version = static_cast<std::uint8_t>(container[0]);
        if (!deriveKey(passwordBytes(password(), version),
                       reinterpret_cast<const unsigned char*>(salt.data()), key))
            return false;
        lastSalt = salt;
    }
    unsigned int macSize = 0;
    unsigned char mac[EVP_MAX_MD_SIZE];
    const std::size_t signedSize = container.size() - kHmacSize;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(container.data()), signedSize, mac, &macSize))
        return false;
    std::memcpy(container.data() + signedSize, mac, kHmacSize);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    parvonel::fuzz::useLibcAllocatorForOpenSsl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parvonel::fuzz::runPlatform();
    if (size < 1)
        return 0;
    const std::uint8_t form = data[0];
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string container;
    if ((form & 1) == 0) {
        static const parvonel::tools::ContainerSettings settings;
        auto made = parvonel::tools::encryptCatalogList(rest, password(), settings);
        if (!made)
            return 0;
        container = std::move(*made);
    } else {
        container = std::move(rest);
        if (!resign(container))
            return 0;
    }
    const bool exclusive = (form & 2) != 0;
    auto records = parvonel::QorinDataManager::recordsFromContainer(container, exclusive);
    if (records) {
        for (const auto& record : *records) {
            parvonel::fuzz::checkRecordLandsInVideos(record);
            if (exclusive && !record.isExclusive())
                parvonel::fuzz::fail("a record of the exclusive list is not marked exclusive");
        }
    }
    return 0;
}
