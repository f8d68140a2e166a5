// parvonel-catalog decrypt PASSWORD FILE
// parvonel-catalog encrypt PASSWORD IN OUT [--version 2|3]

#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "library/catalog/CatalogList.h"
#include "platform/Files.h"
#include "tools/catalog/CatalogWriter.h"

namespace {

// Returns the exit code itself so callers can return the call; 2 tells wrong usage from the 1 of a
// failed operation.
int usage() {
    std::cerr << "usage: parvonel-catalog decrypt PASSWORD FILE\n"
                 "       parvonel-catalog encrypt PASSWORD IN OUT [--version 2|3]\n";
    return 2;
}

int decrypt(const std::string& password, const std::string& file) {
    auto data = platform::readFile(file);
    if (!data) {
        std::cerr << "cannot read " << file << "\n";
        return 1;
    }
    parvonel::CatalogListFailure failure{};
    auto plain = parvonel::decryptCatalogList(*data, password, &failure);
    if (!plain) {
        std::cerr << "cannot open " << file << ": " << parvonel::catalogListFailureKind(failure)
                  << "\n";
        return 1;
    }
    // Writes by size, so zero bytes in the text pass through and no newline is added.
    std::fwrite(plain->data(), 1, plain->size(), stdout);
    // Output is buffered, so a full disk or closed pipe may show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int encrypt(const std::string& password, const std::string& in, const std::string& out,
            int version) {
    auto plain = platform::readFile(in);
    if (!plain) {
        std::cerr << "cannot read " << in << "\n";
        return 1;
    }
    // A failed random source gives no settings, hence no container, and ends in the same "cannot
    // write" message as a failed write.
    auto settings = parvonel::tools::randomContainerSettings(static_cast<std::uint8_t>(version));
    auto container =
        settings ? parvonel::tools::encryptCatalogList(*plain, password, *settings) : std::nullopt;
    if (!container || !platform::writeFileAtomically(out, *container)) {
        std::cerr << "cannot write " << out << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string_view command = argv[1];
    if (command == "decrypt" && argc == 4)
        return decrypt(argv[2], argv[3]);
    // Five arguments are program, command, password, input and output; seven add the flag and its
    // value. Six, a flag without a value, falls through to the usage text.
    if (command == "encrypt" && (argc == 5 || argc == 7)) {
        int version = 3;
        if (argc == 7) {
            const std::string_view flag = argv[5];
            const std::string_view value = argv[6];
            if (flag != "--version" || (value != "2" && value != "3"))
                return usage();
            // Only "2" and "3" get this far, so everything but "2" means 3.
            version = value == "2" ? 2 : 3;
        }
        return encrypt(argv[2], argv[3], argv[4], version);
    }
    return usage();
}
