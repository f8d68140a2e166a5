/*
 * Hands out an X connection that is checked for errors on each get() and replaced when broken,
 * with the root window of the display's default screen recorded alongside. A pointer from an
 * earlier get() is dead once a later call reconnects, so fetch it anew before use.
 */
#include "XcbConnection.h"

#include <cstdlib>

namespace platform::real {

XcbConnection::~XcbConnection() {
    if (connection_ != nullptr)
        xcb_disconnect(connection_);
}

xcb_connection_t* XcbConnection::get() {
    if (connection_ != nullptr && xcb_connection_has_error(connection_) == 0)
        return connection_;
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure through an error object rather than null, and that object still
    // has to be disconnected.
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return nullptr;
    }
    root_ = it.data->root;
    connection_ = c;
    return connection_;
}

std::vector<xcb_atom_t> XcbConnection::internAtoms(const std::vector<std::string>& names) {
    std::vector<xcb_atom_t> atoms(names.size(), XCB_ATOM_NONE);
    xcb_connection_t* c = get();
    if (c == nullptr)
        return atoms;
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const auto& name : names)
        cookies.push_back(
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    // Waiting for replies starts after the last request is queued, so the names share one wait.
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto reply = xcbReply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        if (reply)
            atoms[i] = reply->atom;
    }
    return atoms;
}

}  // namespace platform::real
