// The catalog container reader on raw bytes: any input opens or fails with a
// reason, and a failure never hands out plaintext.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "core/common/ImplementerSettings.h"
#include "library/catalog/CatalogList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    parvonel::fuzz::useLibcAllocatorForOpenSsl();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    parvonel::fuzz::runPlatform();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto failure = parvonel::CatalogListFailure::None;
    auto plain = parvonel::decryptCatalogList(
        input, parvonel::ImplementerSettings::sharedInstance().listPassword, &failure);
    if (plain && failure != parvonel::CatalogListFailure::None)
        parvonel::fuzz::fail("plaintext together with a failure");
    if (!plain && failure == parvonel::CatalogListFailure::None && size >= 2)
        parvonel::fuzz::fail("no plaintext and no reason");
    (void)parvonel::catalogListFailureKind(failure);
    return 0;
}
