// The unit tests' main: the library's services installed for core, as the
// program does at start-up.
#include <gtest/gtest.h>

#include "library/common/QorinLibraryServices.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    parvonel::QorinLibraryServices library;
    parvonel::LibraryServicesInstallation installed(library);
    return RUN_ALL_TESTS();
}
