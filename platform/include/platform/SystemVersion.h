#pragma once

namespace platform {

// The version of the system the program runs on, in the numbering the program's
// rules are written against. The real platform answers as the newest system.
struct SystemVersion {
    int major = 26;
    int minor = 0;
    bool atLeast(int wantMajor, int wantMinor = 0) const {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};

}  // namespace platform
