/*
 * Tells whether a numeric address is a loopback one, in IPv4, IPv6 or IPv4-mapped form. Host names
 * do not parse and give false.
 */
#include "platform/HttpTransport.h"

#include <arpa/inet.h>

#include <cstring>

namespace platform {

bool isLoopbackAddress(std::string_view numeric) {
    const std::string text(numeric);
    in_addr v4{};
    // inet_pton takes only four decimal parts without leading zeros.
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return false;
    static const unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (std::memcmp(v6.s6_addr, kLoopback, 16) == 0)
        return true;
    // A mapped address has this prefix and its IPv4 bytes at 12 to 15, so byte 12 is the first
    // decimal part.
    static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(v6.s6_addr, kMapped, 12) == 0 && v6.s6_addr[12] == 127;
}

}  // namespace platform
