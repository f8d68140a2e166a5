#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/LoginItems.h"

namespace platform::sim {

// Login items in memory: records every call in order and answers as the test
// scripts it (a failure reason for the program, a missing helper).
class SimLoginItems : public LoginItems {
  public:
    std::optional<std::string> registerMainApp() override {
        calls.emplace_back("register");
        if (!failure)
            mainAppRegistered = true;
        return failure;
    }
    std::optional<std::string> unregisterMainApp() override {
        calls.emplace_back("unregister");
        if (!failure)
            mainAppRegistered = false;
        return failure;
    }
    bool setHelperEnabled(const std::string& identifier, bool enabled) override {
        calls.push_back((enabled ? "enable " : "disable ") + identifier);
        if (!helperInstalled || identifier != helperIdentifier)
            return false;
        if (enabled)
            enabledHelpers.insert(identifier);
        else
            enabledHelpers.erase(identifier);
        return true;
    }
    std::string helperPath(const std::string& identifier) override {
        return helperInstalled && identifier == helperIdentifier ? helperLocation : std::string();
    }

    // Scripted answers.
    std::optional<std::string> failure;
    bool helperInstalled = true;
    std::string helperIdentifier = "quillmere.KovraLoginHelper";
    std::string helperLocation = "/opt/parvonel/libexec/parvonel/kovra-login-helper";

    // What happened.
    std::vector<std::string> calls;
    bool mainAppRegistered = false;
    std::set<std::string> enabledHelpers;
};

}  // namespace platform::sim
