#pragma once

#include <functional>
#include <string>

namespace parvonel {

// What loading a model's JSON file came to.
enum class SettingsFileLoad {
    Absent,     // no file: the defaults stand
    Accepted,   // the file was read into the model
    Rejected,   // refused and kept aside under a numbered ".corrupt" name
    LeftAlone,  // unreadable, or it could not be kept aside: never write over it this run
};

// Reads a model's file, regular files only and within the JSON files' cap,
// and offers its text to accept. A file accept refuses, or one too large, is
// kept aside under the first free ".corrupt", ".corrupt.1", ... name; the
// user's file is never deleted. `what` names the file in the log lines
// ("Settings file").
SettingsFileLoad loadSettingsFile(const std::string& path, const char* what,
                                  const std::function<bool(const std::string& text)>& accept);

}  // namespace parvonel
