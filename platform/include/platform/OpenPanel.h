#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct OpenPanelOptions {
    std::string message;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    std::vector<std::string> allowedFileTypes;  // extensions without the dot
};

// A free-standing file chooser. The completion runs on the main thread with the
// chosen paths in order, or an empty list when the user cancelled.
class OpenPanel {
  public:
    virtual ~OpenPanel() = default;
    virtual void begin(const OpenPanelOptions& options,
                       std::function<void(std::vector<std::string>)> completion) = 0;
};

// The test answers the panel: begin() records the request, answer() completes it.
class ScriptedOpenPanel : public OpenPanel {
  public:
    void begin(const OpenPanelOptions& options,
               std::function<void(std::vector<std::string>)> completion) override {
        lastOptions = options;
        pending = std::move(completion);
        ++opened;
    }
    void answer(std::vector<std::string> paths) {
        auto completion = std::move(pending);
        pending = nullptr;
        if (completion)
            completion(std::move(paths));
    }
    OpenPanelOptions lastOptions;
    std::function<void(std::vector<std::string>)> pending;
    int opened = 0;
};

}  // namespace platform
