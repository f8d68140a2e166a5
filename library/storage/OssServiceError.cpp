/*
 * Turns the storage service's error answer into an OssError, letting through only text that passes
 * its checks. ossServiceError takes Code and Message from the body by plain string search and
 * tests each one. A bad code sets the whole body aside for a general text with the status, while a
 * bad message is dropped alone. The helpers keep no state between calls.
 */
#include "library/storage/OssServiceError.h"

#include <cstring>

namespace parvonel {

namespace {
constexpr std::size_t kLongestCode = 64;
constexpr std::size_t kLongestMessage = 256;

std::string xmlUnescape(std::string text) {
    // "&amp;" comes last so that nothing is unescaped twice: "&amp;lt;" ends as "&lt;", not as
    // "<".
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : kEntities) {
        for (std::size_t at = 0; (at = text.find(entity, at)) != std::string::npos;) {
            text.replace(at, std::strlen(entity), plain);
            at += std::strlen(plain);
        }
    }
    return text;
}

// Takes the first element of that name. A missing or unclosed element gives the same empty text as
// an empty one.
std::string xmlElement(const std::string& document, const std::string& name) {
    const std::string open = "<" + name + ">";
    const auto start = document.find(open);
    if (start == std::string::npos)
        return {};
    const auto end = document.find("</" + name + ">", start);
    if (end == std::string::npos)
        return {};
    return xmlUnescape(document.substr(start + open.size(), end - start - open.size()));
}

bool isLetters(const std::string& text) {
    if (text.empty() || text.size() > kLongestCode)
        return false;
    for (unsigned char c : text) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

bool isPrintable(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// Whether the text holds a sent value or a piece of one (the key id or the
// signature of "OSS <id>:<signature>", a line of the string to sign).
bool echoes(const std::string& text, const std::vector<std::string>& sent) {
    for (const std::string& value : sent) {
        std::size_t start = 0;
        while (start <= value.size()) {
            // At the last piece find_first_of gives npos, which min turns into the value's end;
            // start then passes the size and the loop stops.
            const std::size_t end = std::min(value.find_first_of(" :\n", start), value.size());
            const std::string piece = value.substr(start, end - start);
            // Pieces under 8 bytes, such as "OSS" or "GET", could occur in an ordinary message and
            // prove nothing.
            if (piece.size() >= 8 && text.find(piece) != std::string::npos)
                return true;
            start = end + 1;
        }
        if (!value.empty() && text.find(value) != std::string::npos)
            return true;
    }
    return false;
}
}  // namespace

OssError ossServiceError(long status, const std::string& body,
                         const std::vector<std::string>& sent) {
    const std::string code = xmlElement(body, "Code");
    std::string message = xmlElement(body, "Message");
    if (!isLetters(code))
        return OssError{
            kOssServerErrorDomain,
            status,
            "The storage service answered with HTTP status " + std::to_string(status) + ".",
            {}};
    // The message is already unescaped here, so an echo written with XML entities is found too.
    if (message.size() > kLongestMessage || !isPrintable(message) || echoes(message, sent))
        message.clear();
    OssError error{kOssServerErrorDomain,
                   status,
                   code + (message.empty() ? "" : ": " + message),
                   {{"Code", code}}};
    if (!message.empty())
        error.userInfo["Message"] = message;
    return error;
}

}  // namespace parvonel
