#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace platform::real {

// A private connection to the X server named by $DISPLAY, opened on first use
// and reopened when it breaks.
class XcbConnection {
  public:
    XcbConnection() = default;
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    // The connection, or nullptr when no X server can be reached.
    xcb_connection_t* get();
    xcb_window_t root() const { return root_; }

    // Interns every name in one round trip; missing atoms are XCB_ATOM_NONE.
    std::vector<xcb_atom_t> internAtoms(const std::vector<std::string>& names);

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

// Owns a reply from xcb (malloc'd).
template <class T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
template <class T>
XcbReply<T> xcbReply(T* reply) {
    return XcbReply<T>(reply, &std::free);
}

}  // namespace platform::real
