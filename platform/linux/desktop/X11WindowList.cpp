// The on-screen window list of an EWMH desktop, read with xcb: every request
// of a pass is sent before any reply is read, so a pass costs a few round
// trips whatever the number of windows.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "XcbConnection.h"
#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

enum Atom {
    ClientListStacking,
    CurrentDesktop,
    SupportingWmCheck,
    WmPid,
    WmWindowType,
    WmState,
    WmDesktop,
    TypeDesktop,
    TypeDock,
    TypeNormal,
    StateHidden,
    StateAbove,
    StateBelow,
    AtomCount
};

const std::vector<std::string> kAtomNames = {
    "_NET_CLIENT_LIST_STACKING", "_NET_CURRENT_DESKTOP",
    "_NET_SUPPORTING_WM_CHECK",  "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",       "_NET_WM_STATE",
    "_NET_WM_DESKTOP",           "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",  "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_STATE_HIDDEN",      "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW"};

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// Layers as the program's rules read them: ordinary windows are 0.
constexpr int kFloatingLayer = 3;
constexpr int kBelowLayer = -1;

template <class T>
std::vector<T> values(const xcb_get_property_reply_t* reply) {
    std::vector<T> out;
    if (reply == nullptr || reply->format != sizeof(T) * 8)
        return out;
    const auto* data = static_cast<const T*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(T));
    out.assign(data, data + n);
    return out;
}

std::string processName(std::uint32_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// WM_CLASS holds "instance\0class\0"; the class names the program.
std::string ownerFromClass(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 8)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    std::string all(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const auto split = all.find('\0');
    if (split == std::string::npos)
        return all;
    std::string cls = all.substr(split + 1);
    if (const auto end = cls.find('\0'); end != std::string::npos)
        cls.resize(end);
    return cls.empty() ? all.substr(0, split) : cls;
}

class X11WindowList : public WindowList {
  public:
    explicit X11WindowList(std::string ownName) : ownName_(std::move(ownName)) {}

    std::vector<WindowInfo> copyOnScreenWindows() override;

  private:
    bool ready();

    std::string ownName_;
    XcbConnection connection_;
    std::vector<xcb_atom_t> atoms_;
    std::uint32_t ownPid_ = static_cast<std::uint32_t>(::getpid());
};

bool X11WindowList::ready() {
    if (connection_.get() == nullptr)
        return false;
    if (atoms_.empty())
        atoms_ = connection_.internAtoms(kAtomNames);
    return true;
}

std::vector<WindowInfo> X11WindowList::copyOnScreenWindows() {
    std::vector<WindowInfo> list;
    if (!ready())
        return list;
    xcb_connection_t* c = connection_.get();
    const xcb_window_t root = connection_.root();
    auto rootProperty = [&](Atom atom, xcb_atom_t type) {
        return xcb_get_property(c, 0, root, atoms_[atom], type, 0, 65536);
    };
    const auto stackingCookie = rootProperty(ClientListStacking, XCB_ATOM_WINDOW);
    const auto desktopCookie = rootProperty(CurrentDesktop, XCB_ATOM_CARDINAL);
    const auto checkCookie = rootProperty(SupportingWmCheck, XCB_ATOM_WINDOW);
    auto stackingReply = xcbReply(xcb_get_property_reply(c, stackingCookie, nullptr));
    auto desktopReply = xcbReply(xcb_get_property_reply(c, desktopCookie, nullptr));
    auto checkReply = xcbReply(xcb_get_property_reply(c, checkCookie, nullptr));
    const auto check = values<xcb_window_t>(checkReply.get());
    const auto desktop = values<std::uint32_t>(desktopReply.get());
    const auto stacking = values<xcb_window_t>(stackingReply.get());
    if (check.empty() || stacking.empty())
        return list;
    const std::uint32_t currentDesktop = desktop.empty() ? 0 : desktop[0];

    // A window manager that has gone leaves its properties behind: its check
    // window must still name itself.
    struct Requests {
        xcb_get_property_cookie_t wmClass, pid, type, state, desktop;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    const auto selfCheckCookie =
        xcb_get_property(c, 0, check[0], atoms_[SupportingWmCheck], XCB_ATOM_WINDOW, 0, 1);
    std::vector<Requests> requests;
    requests.reserve(stacking.size());
    for (const xcb_window_t w : stacking) {
        auto property = [&](xcb_atom_t atom, xcb_atom_t type) {
            return xcb_get_property(c, 0, w, atom, type, 0, 1024);
        };
        requests.push_back({property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                            property(atoms_[WmPid], XCB_ATOM_CARDINAL),
                            property(atoms_[WmWindowType], XCB_ATOM_ATOM),
                            property(atoms_[WmState], XCB_ATOM_ATOM),
                            property(atoms_[WmDesktop], XCB_ATOM_CARDINAL),
                            xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                            xcb_translate_coordinates(c, w, root, 0, 0)});
    }
    auto selfCheck = xcbReply(xcb_get_property_reply(c, selfCheckCookie, nullptr));
    const auto selfValue = values<xcb_window_t>(selfCheck.get());
    const bool managerAlive = !selfValue.empty() && selfValue[0] == check[0];

    // Read every reply, even when the answer is already known, so none is left queued.
    for (std::size_t i = 0; i < stacking.size(); ++i) {
        const Requests& r = requests[i];
        auto wmClass = xcbReply(xcb_get_property_reply(c, r.wmClass, nullptr));
        auto pid = xcbReply(xcb_get_property_reply(c, r.pid, nullptr));
        auto type = xcbReply(xcb_get_property_reply(c, r.type, nullptr));
        auto state = xcbReply(xcb_get_property_reply(c, r.state, nullptr));
        auto windowDesktop = xcbReply(xcb_get_property_reply(c, r.desktop, nullptr));
        auto attributes = xcbReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, r.geometry, nullptr));
        auto origin = xcbReply(xcb_translate_coordinates_reply(c, r.origin, nullptr));
        if (!managerAlive || !attributes || !geometry || !origin)
            continue;  // the window is gone
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;  // minimised or on another virtual desktop
        const auto desktops = values<std::uint32_t>(windowDesktop.get());
        if (!desktops.empty() && desktops[0] != kAllDesktops && desktops[0] != currentDesktop)
            continue;
        const auto states = values<xcb_atom_t>(state.get());
        auto hasState = [&](Atom a) {
            return std::find(states.begin(), states.end(), atoms_[a]) != states.end();
        };
        if (hasState(StateHidden))
            continue;
        const auto types = values<xcb_atom_t>(type.get());
        const xcb_atom_t windowType = types.empty() ? atoms_[TypeNormal] : types[0];
        if (windowType == atoms_[TypeDesktop] || windowType == atoms_[TypeDock])
            continue;  // desktop elements

        WindowInfo info;
        if (windowType != atoms_[TypeNormal])
            info.layer = kFloatingLayer;
        else if (hasState(StateAbove))
            info.layer = kFloatingLayer;
        else if (hasState(StateBelow))
            info.layer = kBelowLayer;
        const auto pids = values<std::uint32_t>(pid.get());
        if (!pids.empty() && pids[0] == ownPid_)
            info.ownerName = ownName_;
        else
            info.ownerName = ownerFromClass(wmClass.get());
        if (info.ownerName.empty() && !pids.empty())
            info.ownerName = processName(pids[0]);
        info.bounds = {static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
                       static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
        list.push_back(std::move(info));
    }
    // Errors of windows that vanished mid-pass arrive as events; drop them.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
    std::reverse(list.begin(), list.end());  // front to back
    return list;
}

}  // namespace

std::unique_ptr<WindowList> makeX11WindowList(std::string ownName) {
    return std::make_unique<X11WindowList>(std::move(ownName));
}

}  // namespace platform::real
