#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct SavePanelOptions {
    std::string title;
    std::string nameFieldStringValue;           // the proposed name
    std::vector<std::string> allowedFileTypes;  // extensions without the dot
    bool extensionHidden = false;
    bool allowsOtherFileTypes = true;
    bool canCreateDirectories = true;
};

// A free-standing save panel. It asks before an existing item is replaced;
// the completion runs on the main thread with the chosen path, or nothing
// when the user cancelled.
class SavePanel {
  public:
    virtual ~SavePanel() = default;
    virtual void begin(const SavePanelOptions& options,
                       std::function<void(std::optional<std::string>)> completion) = 0;
};

// The system clipboard. On X11 the program owns the selection while it runs.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;
    virtual void clearContents() = 0;
    virtual void setString(const std::string& text) = 0;
    virtual std::optional<std::string> string() const = 0;
};

}  // namespace platform
