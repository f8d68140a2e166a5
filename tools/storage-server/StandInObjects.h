#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace parvonel::tools {

// Objects the demo bucket answers without holding a file for each: every
// video of the built-in catalogs, its two preview pictures and its preview
// clip, each served from a small pool of media made once, picked by a hash of
// the video's name so the same key always gives the same file.
//
// The folder holds "keys.txt" (one video key a line, as the catalog forms
// it), and "pictures/<n>_10.jpeg", "pictures/<n>_20.jpeg", "clips/<n>.mp4" and
// "videos/<n>.mp4" for n from 0.
class StandInObjects {
  public:
    // Empty (answering nothing) when the folder is missing or incomplete.
    static StandInObjects load(const std::filesystem::path& folder);

    // The pool file that stands in for an object key, if the key is one of
    // the catalogs' videos, pictures or clips.
    std::optional<std::filesystem::path> fileFor(const std::string& key) const;
    std::size_t videoCount() const { return videos_.size(); }

  private:
    enum class Kind { Video, Picture10, Picture20, Clip };
    std::filesystem::path pick(Kind kind, const std::string& name) const;

    std::filesystem::path folder_;
    // Video name (with extension) → whether its preview clip is a clip of
    // its own ("00_preview/") rather than the video object itself.
    std::map<std::string, bool> videos_;
    std::map<std::string, std::string> keyToName_;
    std::size_t pictures_ = 0, clips_ = 0, poolVideos_ = 0;
};

}  // namespace parvonel::tools
