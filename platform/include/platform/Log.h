#pragma once

#include <string>
#include <vector>

namespace platform {

// Where the program's one-line messages go.
class Logger {
  public:
    virtual ~Logger() = default;
    virtual void log(const std::string& line) = 0;
};

// Writes each line to standard error with a time stamp.
class StderrLogger : public Logger {
  public:
    void log(const std::string& line) override;
};

// Keeps every line in memory (tests).
class RecordingLogger : public Logger {
  public:
    void log(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

}  // namespace platform
