// main() of the integration test programs: the tests run inside a Qt
// application on the xcb platform with the real platform current.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/linux/LinuxPlatform.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    platform::real::LinuxPlatform platform;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
