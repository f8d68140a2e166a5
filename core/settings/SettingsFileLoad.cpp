#include "core/settings/SettingsFileLoad.h"

#include "core/common/QorinCommon.h"
#include "platform/Files.h"
#include "platform/Format.h"
#include "platform/Platform.h"

namespace parvonel {

namespace {
SettingsFileLoad setAside(const std::string& path, const char* what) {
    // Kept under a new numbered name rather than deleted, so a damaged file can
    // be recovered; if even that fails it stays where it is and is not written
    // over.
    if (platform::keepAside(path, ".corrupt"))
        return SettingsFileLoad::Rejected;
    platform::log(platform::format(
        "%@ %@ was rejected and could not be kept aside; it is left as it is.", what, path));
    return SettingsFileLoad::LeftAlone;
}
}  // namespace

SettingsFileLoad loadSettingsFile(const std::string& path, const char* what,
                                  const std::function<bool(const std::string& text)>& accept) {
    const auto read = platform::readRegularFile(path, QorinCommon::kMaxJsonFileBytes);
    if (read.ok())
        return accept(*read) ? SettingsFileLoad::Accepted : setAside(path, what);
    if (read.error().kind == platform::Error::Kind::TooLarge) {
        platform::log(platform::format("%@ %@ is %@; the defaults are used.", what, path,
                                       read.error().message));
        return setAside(path, what);
    }
    if (platform::isNoSuchFile(read.error()))
        return SettingsFileLoad::Absent;
    // A link, a special file or one this user may not read is not ours to
    // replace: it stays, and nothing is written over it this run.
    platform::log(platform::format(
        "%@ %@ cannot be read (%@); the defaults are used and the file is left as it is.", what,
        path, read.error().message));
    return SettingsFileLoad::LeftAlone;
}

}  // namespace parvonel
