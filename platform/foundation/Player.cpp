/*
 * Decides whether an address may be played: an absolute file path, an https address with a host
 * part, or a plain http address on this machine.
 */
#include "platform/Player.h"

#include "platform/HttpTransport.h"

namespace platform {

namespace {
bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}
}  // namespace

bool isPlayableAddress(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return true;
    const bool https = startsWith(path, "https://");
    if (!https && !startsWith(path, "http://"))
        return false;
    std::string authority = path.substr(https ? 8 : 7);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Text before an '@' is user information, not the host, so such addresses are refused.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    if (https)
        return true;
    std::string host;
    // An IPv6 address has colons of its own, so the bracket ends it: "[::1]:80" gives "::1".
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
        if (host == "localhost")
            return true;
    }
    return isLoopbackAddress(host);
}

}  // namespace platform
