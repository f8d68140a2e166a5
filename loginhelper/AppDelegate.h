#pragma once

namespace kovra {

// The helper's whole work, done once at launch.
class AppDelegate {
  public:
    void applicationDidFinishLaunching();
    void applicationWillTerminate() {}
};

}  // namespace kovra
