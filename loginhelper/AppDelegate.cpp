#include "AppDelegate.h"

#include <cstdio>

#include "Workspace.h"

namespace kovra {

namespace {
// The helper lies at <prefix>/libexec/parvonel/kovra-login-helper: three
// components up from its own path is the main program's tree, where the
// program is bin/parvonel and its desktop entry share/applications/.
constexpr int kLevelsAboveProgramTree = 3;
constexpr const char* kExecutable = "bin/parvonel";

void logLine(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}
}  // namespace

void AppDelegate::applicationDidFinishLaunching() {
    if (isMainProgramRunning())
        return;
    std::string bundle = ownPath();
    for (int i = 0; i < kLevelsAboveProgramTree; ++i)
        bundle = deletingLastPathComponent(bundle);
    if (launchExecutable(bundle + "/" + kExecutable))
        logLine("Launched executable succcessfully");
    else if (launchApplication(bundle))
        logLine("Launched app succcessfully");
    else
        logLine("Failed to launch");
}

}  // namespace kovra
