#pragma once

#include <string>
#include <vector>

namespace kovra {

// What the helper asks of the system, in plain POSIX.

// True when Parvonel runs for this user: its single-instance socket answers
// and the peer is this user's process. Nothing is sent to it.
bool isMainProgramRunning();

// This program's own absolute path ("" when unknown).
std::string ownPath();
// The path without its last component ("/" stays "/").
std::string deletingLastPathComponent(const std::string& path);

// Starts a program in a session of its own, not waiting for it; true when it
// was started.
bool launchExecutable(const std::string& path);
// Starts the application installed in a tree by its desktop entry
// (share/applications/parvonel.desktop); true when it was started.
bool launchApplication(const std::string& tree);

// The arguments of a desktop entry's Exec value, unescaped and unquoted,
// without field codes; empty when the value is malformed.
std::vector<std::string> execArguments(const std::string& value);

}  // namespace kovra
