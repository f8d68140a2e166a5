// The on-screen window list of an EWMH desktop, read with xcb. The list is
// kept by the X server's events: a call first makes one round trip so that
// every event the server has sent is in hand, then asks again only about the
// windows those events name. What a call returns is what a full query would
// return at that moment, at a fraction of its cost. A new or broken
// connection, or more events than are worth sorting, mean a full query.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "XcbConnection.h"
#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

// Answers which client windows are on screen, front to back, from a cache that X events mark as
// stale. Each call turns queued events into stale marks, refreshes the root's list if needed,
// learns the ancestors of new or reparented clients, and then asks again about the marked windows.
// The order matters, since the earlier steps add to the stale set that the last one reads. Without
// KeptByEvents the cache is emptied at each call and everything is asked anew. The result is
// filtered from the cache at the end.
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
    TypeMenu,
    TypeDropdownMenu,
    TypePopupMenu,
    TypeTooltip,
    TypeNotification,
    TypeCombo,
    TypeDnd,
    StateHidden,
    StateAbove,
    StateBelow,
    AtomCount
};

// Same order as the enumerators: atoms_ is filled from this list and indexed by them, so a name
// added in only one of the two places shifts the atoms after it.
const std::vector<std::string> kAtomNames = {"_NET_CLIENT_LIST_STACKING",
                                             "_NET_CURRENT_DESKTOP",
                                             "_NET_SUPPORTING_WM_CHECK",
                                             "_NET_WM_PID",
                                             "_NET_WM_WINDOW_TYPE",
                                             "_NET_WM_STATE",
                                             "_NET_WM_DESKTOP",
                                             "_NET_WM_WINDOW_TYPE_DESKTOP",
                                             "_NET_WM_WINDOW_TYPE_DOCK",
                                             "_NET_WM_WINDOW_TYPE_NORMAL",
                                             "_NET_WM_WINDOW_TYPE_MENU",
                                             "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                                             "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                             "_NET_WM_WINDOW_TYPE_TOOLTIP",
                                             "_NET_WM_WINDOW_TYPE_NOTIFICATION",
                                             "_NET_WM_WINDOW_TYPE_COMBO",
                                             "_NET_WM_WINDOW_TYPE_DND",
                                             "_NET_WM_STATE_HIDDEN",
                                             "_NET_WM_STATE_ABOVE",
                                             "_NET_WM_STATE_BELOW"};

// The value EWMH gives a window shown on all desktops; also used here for a window that names no
// desktop.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// Layers as the program's rules read them: ordinary windows are 0.
constexpr int kFloatingLayer = 3;
constexpr int kBelowLayer = -1;
// Beyond this many events in one call a full query is cheaper than sorting them.
constexpr int kMostEventsPerCall = 512;

// Structure events report a window's own moves, maps, reparenting and destruction; property events
// report changes to its type, state, desktop, class and pid.
constexpr std::uint32_t kClientEvents =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

// Empty for a failed request, a missing property (format 0) or items of another width, so callers
// need just one test for "no answer".
template <class T>
std::vector<T> values(const xcb_get_property_reply_t* reply) {
    std::vector<T> out;
    if (reply == nullptr || reply->format != sizeof(T) * 8)
        return out;
    const auto* data = static_cast<const T*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes of 32-bit items are 3 values.
    const int n = xcb_get_property_value_length(reply) / static_cast<int>(sizeof(T));
    out.assign(data, data + n);
    return out;
}

// Empty when the process has gone or its entry cannot be read. The kernel cuts this name to 15
// characters.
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
    // Built with an explicit length because the text contains null bytes, at which a plain C
    // string would end.
    std::string all(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    const auto split = all.find('\0');
    if (split == std::string::npos)
        return all;
    // For "xterm\0XTerm\0" the split is at 5, the rest is "XTerm\0", and cutting at its null
    // leaves "XTerm". An empty class falls back to the instance before the split.
    std::string cls = all.substr(split + 1);
    if (const auto end = cls.find('\0'); end != std::string::npos)
        cls.resize(end);
    return cls.empty() ? all.substr(0, split) : cls;
}

// What the last replies about one client window said.
struct Client {
    bool present = false;  // false: gone, or not asked yet
    bool viewable = false;
    bool skipped = false;  // a desktop element
    bool hidden = false;
    std::uint32_t desktop = kAllDesktops;
    WindowInfo info;
    // Its ancestors below the root: their moves and maps move and map it.
    std::vector<xcb_window_t> ancestors;
    bool ancestorsKnown = false;
};

// Keeps its state between calls. watchers_ is the reverse of Client::ancestors: a client listed
// under an ancestor has that ancestor in its own list, so code that changes one must change the
// other.
class X11WindowList : public WindowList {
  public:
    X11WindowList(std::string ownName, WindowListUpdates updates)
        : ownName_(std::move(ownName)), keptByEvents_(updates == WindowListUpdates::KeptByEvents) {}

    std::vector<WindowInfo> copyOnScreenWindows() override;

  private:
    void reset();
    void takeEvents(xcb_connection_t* c);
    void markWindow(xcb_window_t window, bool reparented);
    void readRoot(xcb_connection_t* c);
    void findAncestors(xcb_connection_t* c);
    void readClients(xcb_connection_t* c, const std::vector<xcb_window_t>& windows);
    void classify(Client& client, const xcb_get_property_reply_t* type,
                  const xcb_get_property_reply_t* state) const;
    void watch(xcb_connection_t* c, xcb_window_t window);

    std::string ownName_;
    bool keptByEvents_;
    XcbConnection connection_;
    // Not owned here; compared on each call to notice that the connection has been replaced.
    xcb_connection_t* seen_ = nullptr;  // the connection the kept state belongs to
    std::vector<xcb_atom_t> atoms_;
    std::uint32_t ownPid_ = static_cast<std::uint32_t>(::getpid());

    std::vector<xcb_window_t> stacking_;  // back to front
    std::uint32_t currentDesktop_ = 0;
    // The window manager's check window, which is watched so that its end is noticed.
    xcb_window_t check_ = XCB_WINDOW_NONE;
    bool managerAlive_ = false;
    std::unordered_map<xcb_window_t, Client> clients_;
    // An ancestor can hold several clients, and one event on it makes all of them stale.
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> watchers_;  // ancestor: clients
    // Three grades of staleness: the root's properties, everything, or the single windows in
    // stale_.
    bool rootStale_ = true;
    bool allStale_ = true;
    std::unordered_set<xcb_window_t> stale_;
};

// currentDesktop_ may keep its old value, because the root is now stale and readRoot sets it
// before it is used.
void X11WindowList::reset() {
    stacking_.clear();
    clients_.clear();
    watchers_.clear();
    stale_.clear();
    check_ = XCB_WINDOW_NONE;
    managerAlive_ = false;
    rootStale_ = allStale_ = true;
}

// The event mask is kept per connection, so this does not disturb what other programs selected.
// The request is unchecked: if the window has already gone, the error arrives in the event queue,
// where takeEvents ignores it.
void X11WindowList::watch(xcb_connection_t* c, xcb_window_t window) {
    const std::uint32_t mask = kClientEvents;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

// A window can play several parts at once, so each is tested: check window, client, and ancestor
// of clients. Windows that play none, such as other children of the root, leave no mark.
void X11WindowList::markWindow(xcb_window_t window, bool reparented) {
    if (window == check_)
        rootStale_ = true;
    if (auto it = clients_.find(window); it != clients_.end()) {
        stale_.insert(window);
        if (reparented)
            it->second.ancestorsKnown = false;
    }
    // When a frame moves, the client's position within it stays the same, but its position on the
    // screen does not, so the clients inside are asked again.
    if (auto it = watchers_.find(window); it != watchers_.end()) {
        for (const xcb_window_t client : it->second) {
            stale_.insert(client);
            // The lookup finds an existing entry because watchers_ lists only windows in clients_;
            // for an unknown id it would create an empty client.
            if (reparented)
                clients_[client].ancestorsKnown = false;
        }
    }
}

void X11WindowList::takeEvents(xcb_connection_t* c) {
    int count = 0;
    // Polling returns null instead of waiting when no event is left, so the loop ends once the
    // queue is empty.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        const XcbReply<xcb_generic_event_t> owned = xcbReply(event);
        if (++count > kMostEventsPerCall)
            allStale_ = true;
        // Also the path taken without KeptByEvents, where the reset before this call has set
        // allStale_.
        if (allStale_)
            continue;  // a full query follows; only empty the queue
        // Masking off the SendEvent bit lets the synthetic notices that window managers send to
        // clients count like the server's own. Errors have type 0 and fall to the default.
        switch (event->response_type & 0x7F) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                // The root carries many properties; only the window list, the current desktop and
                // the check window affect the result.
                if (e->window == connection_.root() || e->window == check_) {
                    rootStale_ = rootStale_ || e->atom == atoms_[ClientListStacking] ||
                                 e->atom == atoms_[CurrentDesktop] ||
                                 e->atom == atoms_[SupportingWmCheck];
                } else if (e->atom == XCB_ATOM_WM_CLASS || e->atom == atoms_[WmPid] ||
                           e->atom == atoms_[WmWindowType] || e->atom == atoms_[WmState] ||
                           e->atom == atoms_[WmDesktop]) {
                    markWindow(e->window, false);
                }
                break;
            }
            // In these notices the window field names the window that changed, while the event
            // field names the one the notice was selected on, which may be the root. A change
            // reported through both arrives twice, and the stale set absorbs the repeat.
            case XCB_CONFIGURE_NOTIFY:
                markWindow(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window,
                           false);
                break;
            case XCB_MAP_NOTIFY:
                markWindow(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window, false);
                break;
            case XCB_UNMAP_NOTIFY:
                markWindow(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window, false);
                break;
            // Sent when a window moves because its parent was resized, which brings no
            // ConfigureNotify for the window itself.
            case XCB_GRAVITY_NOTIFY:
                markWindow(reinterpret_cast<const xcb_gravity_notify_event_t*>(event)->window,
                           false);
                break;
            case XCB_REPARENT_NOTIFY:
                markWindow(reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window,
                           true);
                break;
            // Handled like a reparenting: the ancestry is asked again, the query for a dead window
            // fails, and readClients then marks the client as not present.
            case XCB_DESTROY_NOTIFY:
                markWindow(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window,
                           true);
                break;
            default:
                break;  // errors of windows gone mid-call, and events of no interest
        }
    }
}

// Refreshes the root's part of the state and brings clients_ in line with the stacking list. New
// clients get an empty entry and a stale mark; their details are read later by readClients.
void X11WindowList::readRoot(xcb_connection_t* c) {
    const xcb_window_t root = connection_.root();
    auto rootProperty = [&](Atom atom, xcb_atom_t type) {
        // The length is counted in 4-byte units, so up to 65536 windows fit in one reply.
        return xcb_get_property(c, 0, root, atoms_[atom], type, 0, 65536);
    };
    // The three requests are sent before the first reply is awaited, so they cost one round trip
    // together.
    const auto stackingCookie = rootProperty(ClientListStacking, XCB_ATOM_WINDOW);
    const auto desktopCookie = rootProperty(CurrentDesktop, XCB_ATOM_CARDINAL);
    const auto checkCookie = rootProperty(SupportingWmCheck, XCB_ATOM_WINDOW);
    auto stackingReply = xcbReply(xcb_get_property_reply(c, stackingCookie, nullptr));
    auto desktopReply = xcbReply(xcb_get_property_reply(c, desktopCookie, nullptr));
    auto checkReply = xcbReply(xcb_get_property_reply(c, checkCookie, nullptr));
    const auto check = values<xcb_window_t>(checkReply.get());
    const auto desktop = values<std::uint32_t>(desktopReply.get());
    stacking_ = values<xcb_window_t>(stackingReply.get());
    currentDesktop_ = desktop.empty() ? 0 : desktop[0];

    // A window manager that has gone leaves its properties behind: its check
    // window must still name itself.
    managerAlive_ = false;
    if (!check.empty()) {
        // Watched before its property is read, so that a change after the reading is reported by
        // an event.
        if (keptByEvents_ && check[0] != check_)
            watch(c, check[0]);
        check_ = check[0];
        auto self = xcbReply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, check_, atoms_[SupportingWmCheck], XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        const auto selfValue = values<xcb_window_t>(self.get());
        // If the root names 0x400001, that window must hold 0x400001 in the same property. When it
        // has been destroyed the reply is null, the value is empty and the manager counts as gone.
        managerAlive_ = !selfValue.empty() && selfValue[0] == check_;
    }

    // Windows that left the list are forgotten; new ones are watched, then asked about.
    const std::unordered_set<xcb_window_t> listed(stacking_.begin(), stacking_.end());
    for (auto it = clients_.begin(); it != clients_.end();) {
        if (listed.count(it->first) == 0) {
            for (const xcb_window_t a : it->second.ancestors) {
                auto& list = watchers_[a];
                std::erase(list, it->first);
                // Empty lists are removed because findAncestors takes an empty list to mean that
                // the ancestor has not been watched yet.
                if (list.empty())
                    watchers_.erase(a);
            }
            // A mark left behind would make readClients create the forgotten client again.
            stale_.erase(it->first);
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
    for (const xcb_window_t w : stacking_) {
        if (clients_.count(w) != 0)
            continue;
        clients_.emplace(w, Client{});
        stale_.insert(w);
        // Selecting events before asking leaves no gap: a change either shows in the reply or
        // arrives as an event for the next call.
        if (keptByEvents_)
            watch(c, w);
    }
}

// Walks every unknown ancestry up to the root, one round trip per level for all
// windows together, watching each ancestor before its geometry is read.
void X11WindowList::findAncestors(xcb_connection_t* c) {
    struct Walk {
        xcb_window_t client;
        xcb_window_t at;
    };
    std::vector<Walk> walks;
    for (auto& [window, client] : clients_) {
        if (client.ancestorsKnown)
            continue;
        // The old chain is unlinked before the new walk, or events from a former frame would go on
        // marking this client.
        for (const xcb_window_t a : client.ancestors) {
            auto& list = watchers_[a];
            std::erase(list, window);
            if (list.empty())
                watchers_.erase(a);
        }
        client.ancestors.clear();
        client.ancestorsKnown = true;
        // A new ancestry can mean a new position and visibility even if the client itself sent no
        // event.
        stale_.insert(window);
        walks.push_back({window, window});
    }
    // For a client inside one frame, the first round finds the frame, and the second finds the
    // root as the frame's parent and ends the walk. All clients advance together, so the number of
    // rounds follows the deepest nesting, not the number of windows.
    while (!walks.empty()) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(walks.size());
        for (const Walk& w : walks)
            cookies.push_back(xcb_query_tree(c, w.at));
        std::vector<Walk> next;
        for (std::size_t i = 0; i < walks.size(); ++i) {
            auto reply = xcbReply(xcb_query_tree_reply(c, cookies[i], nullptr));
            // The root is not recorded as an ancestor. A failed query means the window has gone,
            // so its walk ends there as well.
            if (!reply || reply->parent == connection_.root() || reply->parent == XCB_WINDOW_NONE)
                continue;
            const xcb_window_t parent = reply->parent;
            clients_[walks[i].client].ancestors.push_back(parent);
            auto& list = watchers_[parent];
            // The first client found under a parent selects its events; later ones only join the
            // list.
            if (list.empty())
                watch(c, parent);
            list.push_back(walks[i].client);
            next.push_back({walks[i].client, parent});
        }
        walks = std::move(next);
    }
}

void X11WindowList::classify(Client& client, const xcb_get_property_reply_t* type,
                             const xcb_get_property_reply_t* state) const {
    const auto states = values<xcb_atom_t>(state);
    auto hasState = [&](Atom a) {
        return std::find(states.begin(), states.end(), atoms_[a]) != states.end();
    };
    client.hidden = hasState(StateHidden);
    const auto types = values<xcb_atom_t>(type);
    // Only the first type counts when a window lists several, and a window without a type is
    // treated as normal.
    const xcb_atom_t windowType = types.empty() ? atoms_[TypeNormal] : types[0];
    client.skipped = windowType == atoms_[TypeDesktop] || windowType == atoms_[TypeDock];
    // Menus, tooltips and notifications float above the windows they belong
    // to; dialogs and every other top-level window of a program are ordinary.
    static constexpr Atom kFloating[] = {TypeMenu,  TypePopupMenu, TypeDropdownMenu, TypeTooltip,
                                         TypeCombo, TypeDnd,       TypeNotification};
    const bool floating = std::any_of(std::begin(kFloating), std::end(kFloating),
                                      [&](Atom a) { return windowType == atoms_[a]; });
    client.info.layer = 0;
    // The order of the tests decides: a menu that also carries the "below" state still gets the
    // floating layer 3, and "above" wins over "below".
    if (floating || hasState(StateAbove))
        client.info.layer = kFloatingLayer;
    else if (hasState(StateBelow))
        client.info.layer = kBelowLayer;
}

// Sends eight requests for each window before reading any reply, so the whole batch waits for
// about one round trip instead of eight per window. The replies are then taken in the same order
// as the windows.
void X11WindowList::readClients(xcb_connection_t* c, const std::vector<xcb_window_t>& windows) {
    struct Requests {
        xcb_get_property_cookie_t wmClass, pid, type, state, desktop;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t origin;
    };
    std::vector<Requests> requests;
    requests.reserve(windows.size());
    for (const xcb_window_t w : windows) {
        auto property = [&](xcb_atom_t atom, xcb_atom_t type) {
            // 1024 units of 4 bytes, so up to 4096 bytes are read. A property stored under another
            // type than the one asked for comes back without a value and is treated as missing.
            return xcb_get_property(c, 0, w, atom, type, 0, 1024);
        };
        requests.push_back({property(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                            property(atoms_[WmPid], XCB_ATOM_CARDINAL),
                            property(atoms_[WmWindowType], XCB_ATOM_ATOM),
                            property(atoms_[WmState], XCB_ATOM_ATOM),
                            property(atoms_[WmDesktop], XCB_ATOM_CARDINAL),
                            xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                            xcb_translate_coordinates(c, w, connection_.root(), 0, 0)});
    }
    // Read every reply, even when the answer is already known, so none is left queued.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Requests& r = requests[i];
        auto wmClass = xcbReply(xcb_get_property_reply(c, r.wmClass, nullptr));
        auto pid = xcbReply(xcb_get_property_reply(c, r.pid, nullptr));
        auto type = xcbReply(xcb_get_property_reply(c, r.type, nullptr));
        auto state = xcbReply(xcb_get_property_reply(c, r.state, nullptr));
        auto windowDesktop = xcbReply(xcb_get_property_reply(c, r.desktop, nullptr));
        auto attributes = xcbReply(xcb_get_window_attributes_reply(c, r.attributes, nullptr));
        auto geometry = xcbReply(xcb_get_geometry_reply(c, r.geometry, nullptr));
        auto origin = xcbReply(xcb_translate_coordinates_reply(c, r.origin, nullptr));
        Client& client = clients_[windows[i]];
        // A vanished window keeps the rest of its old data, but the final filter tests this flag
        // and leaves it out.
        client.present = attributes && geometry && origin;  // else the window is gone
        if (!client.present)
            continue;
        // Not viewable: minimised or on another virtual desktop.
        client.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        const auto desktops = values<std::uint32_t>(windowDesktop.get());
        client.desktop = desktops.empty() ? kAllDesktops : desktops[0];
        classify(client, type.get(), state.get());
        const auto pids = values<std::uint32_t>(pid.get());
        // The owner is chosen in order: this program's own name for its own windows, then the
        // class, and the process name only when both leave it empty.
        if (!pids.empty() && pids[0] == ownPid_)
            client.info.ownerName = ownName_;
        else
            client.info.ownerName = ownerFromClass(wmClass.get());
        if (client.info.ownerName.empty() && !pids.empty())
            client.info.ownerName = processName(pids[0]);
        // The geometry gives a position relative to the parent, so only its size is used; the
        // position is the window's corner translated to the root. A borderless client at (4, 24)
        // in a borderless frame at (100, 50) is reported at (104, 74).
        client.info.bounds = {
            static_cast<double>(origin->dst_x), static_cast<double>(origin->dst_y),
            static_cast<double>(geometry->width), static_cast<double>(geometry->height)};
    }
}

std::vector<WindowInfo> X11WindowList::copyOnScreenWindows() {
    std::vector<WindowInfo> list;
    // Tested before connection_.get(): if that call replaces the connection, the old pointer must
    // no longer be used, and a new one at the same address would pass the comparison below.
    const bool broken = seen_ != nullptr && xcb_connection_has_error(seen_) != 0;
    xcb_connection_t* c = connection_.get();
    if (broken || c != seen_ || !keptByEvents_)
        reset();
    seen_ = c;
    if (c == nullptr)
        return list;
    if (atoms_.empty())
        atoms_ = connection_.internAtoms(kAtomNames);
    if (keptByEvents_) {
        // The root's events are selected only ahead of a full query, and before its properties are
        // read. SUBSTRUCTURE_NOTIFY reports changes of the root's direct children, which include
        // the window manager's frames.
        if (allStale_) {
            const std::uint32_t mask =
                XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
            xcb_change_window_attributes(c, connection_.root(), XCB_CW_EVENT_MASK, &mask);
        }
        // One round trip: every event sent before it is queued when it returns.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    takeEvents(c);
    // Too many events may have set allStale_ partway through, after some marks were already made.
    // Starting from an empty state drops those and makes the root be read again.
    if (allStale_)
        reset();
    if (rootStale_)
        readRoot(c);
    // Ancestors serve only to relate later events to clients, so they are not needed when each
    // call asks about everything.
    if (keptByEvents_)
        findAncestors(c);
    std::vector<xcb_window_t> asked;
    // In a full query the stacking list names every client to ask about; otherwise it is the
    // windows marked by events, by readRoot and by findAncestors.
    if (allStale_)
        asked = stacking_;
    else
        asked.assign(stale_.begin(), stale_.end());
    readClients(c, asked);
    // The marks are cleared only after the reading. Events that arrived meanwhile are still
    // queued, so the next call turns them into new marks.
    rootStale_ = allStale_ = false;
    stale_.clear();
    // Errors of windows that vanished mid-call arrive as events; changes made
    // since the round trip are read by the next call.
    if (!keptByEvents_) {
        // No events are selected in this mode, but errors of unchecked requests would otherwise
        // pile up in the queue.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
    }

    // Without a live window manager the stacking list may be a leftover, so the answer is empty.
    // The test comes this late so that the cache and its marks are up to date for the next call.
    if (!managerAlive_)
        return list;
    for (auto it = stacking_.rbegin(); it != stacking_.rend(); ++it) {  // front to back
        const auto found = clients_.find(*it);
        if (found == clients_.end())
            continue;
        const Client& client = found->second;
        if (!client.present || !client.viewable || client.hidden || client.skipped)
            continue;
        // With desktop 0 current, a window on desktop 1 is left out, while one marked for all
        // desktops passes whatever the current one is.
        if (client.desktop != kAllDesktops && client.desktop != currentDesktop_)
            continue;
        list.push_back(client.info);
    }
    return list;
}

}  // namespace

std::unique_ptr<WindowList> makeX11WindowList(std::string ownName, WindowListUpdates updates) {
    return std::make_unique<X11WindowList>(std::move(ownName), updates);
}

}  // namespace platform::real
