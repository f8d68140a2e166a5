#pragma once

#include <string>
#include <vector>

namespace platform {

// The desktop's workspace: opening addresses with their handler.
class Workspace {
  public:
    virtual ~Workspace() = default;
    // Opens a URL with the desktop's handler; false when it could not be handed on.
    virtual bool openURL(const std::string& url) = 0;
    // Asks the desktop for an in-app review of the program (may do nothing).
    virtual void requestReview() = 0;
};

class RecordingWorkspace : public Workspace {
  public:
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return true;
    }
    void requestReview() override { ++reviewRequests; }
    std::vector<std::string> openedURLs;
    int reviewRequests = 0;
};

}  // namespace platform
