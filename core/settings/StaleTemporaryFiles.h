#pragma once

namespace parvonel {

// Removes the hidden temporary files that writes killed before their rename
// left in the program's own folders under the Documents root ("Setting",
// "Wallpaper", "Videos", "JsonCache"), by the temporary files' name pattern
// only, and logs what went. Run once at start, before anything writes there.
void removeStaleTemporaryFiles();

}  // namespace parvonel
