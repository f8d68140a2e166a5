/*
 * Stands in for the real host in unit tests: the view asks it for timers, files, a surface, a
 * player, a layer and a sheet, and the test reads what happened from the public fields. Time moves
 * only in advance(), which runs scheduled calls in order of their due time. The objects made
 * belong to the caller, and the host keeps plain pointers to the latest ones. Players and layers
 * reset their pointer when destroyed, so null there means none is alive, and the host must outlive
 * them both.
 */
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "saver/SaverHost.h"
#include "saver/VideoFolder.h"

namespace kovra::test {

// A host on a virtual clock with an in-memory file system; the defaults go
// to a fresh temporary folder that is removed afterwards.
class FakeSaverHost : public SaverHost {
  public:
    // The destructor writes through host, so host has to be set before a player is destroyed;
    // makePlayer does that. The pointer is cleared whichever player goes, so the fake expects one
    // player at a time.
    struct Player : SaverPlayer {
        std::optional<std::string> item;
        ItemId itemId = 0;
        bool playing = false;
        bool muted = false;
        std::vector<std::string> loaded;  // every item put in, in order
        int seeks = 0;
        EndHandler onEnd;
        FakeSaverHost* host = nullptr;
        ~Player() override { host->player = nullptr; }
        void play() override { playing = true; }
        void pause() override { playing = false; }
        void replaceCurrentItem(const std::optional<std::string>& path) override {
            item = path;
            // The id grows even when the item is cleared, so an id handed out earlier cannot match
            // again. After "/v/a.mp4" (id 1) and then nullopt (id 2), currentItem() is empty and
            // loaded still holds one path.
            ++itemId;
            if (path)
                loaded.push_back(*path);
        }
        std::optional<ItemId> currentItem() const override {
            return item ? std::optional<ItemId>(itemId) : std::nullopt;
        }
        void seekToZero(ItemId id) override {
            // A seek for an item that has since been replaced is dropped without being counted,
            // which lets a test tell late end reports from current ones.
            if (item && id == itemId)
                ++seeks;
        }
        void setMuted(bool value) override { muted = value; }
        void setEndHandler(EndHandler handler) override { onEnd = std::move(handler); }
    };
    // Nothing resets host.surface when a surface is destroyed, so that pointer may be used only
    // while the surface's owner keeps it.
    struct Surface : SaverSurface {
        Rect frame;
        int frameUpdates = 0;
        void setFrame(const Rect& f) override {
            frame = f;
            // Counts calls of setFrame only; the first frame is assigned directly in
            // makePlayerView and leaves the count at 0.
            ++frameUpdates;
        }
        Rect bounds() const override { return Rect{0, 0, frame.width, frame.height}; }
    };
    struct Layer : SaverLayer {
        Rect frame;
        FakeSaverHost* host = nullptr;
        ~Layer() override { host->layer = nullptr; }
        void setFrame(const Rect& f) override { frame = f; }
    };
    struct Sheet : ConfigureSheet {
        // Stays at -1 until a mode is selected, so an untouched sheet differs from one showing
        // mode 0.
        int playMode = -1;
        int mute = 0;
        int selectedPlayModeIndex() const override { return playMode; }
        void selectPlayModeIndex(int index) override { playMode = index; }
        int videoMuteState() const override { return mute; }
        void setVideoMuteState(int state) override { mute = state; }
    };

    FakeSaverHost() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kovra-defaults.XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, hence the writable string. Two hosts in
        // one test get different folders and share no defaults.
        configFolder_ = ::mkdtemp(pattern.data());
    }
    ~FakeSaverHost() override {
        std::error_code error;
        // The overload with an error code reports failure without throwing, as a destructor must
        // not throw.
        std::filesystem::remove_all(configFolder_, error);
    }

    // --- the virtual clock ---
    void advance(double seconds) {
        const double end = now + seconds;
        for (;;) {
            // The earliest call is searched anew on each round, because a call that ran may have
            // scheduled another that is also due before end. Equal due times run in the order they
            // were scheduled.
            auto next = std::min_element(calls_.begin(), calls_.end(), [](auto& a, auto& b) {
                return a.due < b.due || (a.due == b.due && a.order < b.order);
            });
            // The small slack lets a call run whose due time, summed from fractions such as 1/30,
            // lands a rounding error past end.
            if (next == calls_.end() || next->due > end + 1e-9)
                break;
            // Copied and erased before it runs: fn may call scheduleAfter, and a push_back into
            // calls_ can invalidate the iterator.
            auto call = *next;
            calls_.erase(next);
            // The clock shows the due time while fn runs, so a one-second chain started at 0 falls
            // due at 1, 2 and 3 however far a single advance() goes.
            now = call.due;
            if (*call.alive)
                call.fn();
        }
        now = end;
    }
    int pendingCalls() const {
        // Cancelled calls stay in calls_ until their time comes, so the size of the list would
        // count too many.
        return static_cast<int>(
            std::count_if(calls_.begin(), calls_.end(), [](auto& c) { return *c.alive; }));
    }

    // --- the file system ---
    void addFile(const std::string& path) {
        files.insert(path);
        // Listings keep the order of the addFile calls, which decides what a queued random number
        // picks. Adding a path twice would list it twice.
        folders[folderOfPath(path)].push_back({path.substr(path.rfind('/') + 1), false});
    }
    void addFolder(const std::string& path) {
        folders[folderOfPath(path)].push_back({path.substr(path.rfind('/') + 1), true});
        folders[path];
    }

    std::unique_ptr<ScheduledCall> scheduleAfter(double seconds,
                                                 std::function<void()> fn) override {
        // The flag is shared by the queued call and the returned handle. Destroying the handle
        // cancels the call, so the caller must keep it for as long as the call is wanted.
        auto alive = std::make_shared<bool>(true);
        calls_.push_back({now + seconds, order_++, alive, std::move(fn)});
        return std::make_unique<Handle>(alive);
    }
    std::unique_ptr<SaverSurface> makePlayerView(const Rect& frame) override {
        auto view = std::make_unique<Surface>();
        view->frame = frame;
        surface = view.get();
        ++viewsMade;
        return view;
    }
    std::unique_ptr<SaverPlayer> makePlayer(const std::string& path) override {
        auto p = std::make_unique<Player>();
        p->host = this;
        // Going through replaceCurrentItem puts the first path into loaded and gives it id 1.
        p->replaceCurrentItem(path);
        player = p.get();
        ++playersMade;
        return p;
    }
    std::unique_ptr<SaverLayer> makePlayerLayer(SaverPlayer&, SaverSurface&,
                                                const Rect& frame) override {
        auto l = std::make_unique<Layer>();
        l->host = this;
        l->frame = frame;
        layer = l.get();
        return l;
    }
    bool fileExists(const std::string& path) const override { return files.count(path) > 0; }
    std::vector<FolderEntry> contentsOfFolder(const std::string& path) const override {
        auto it = folders.find(path);
        return it == folders.end() ? std::vector<FolderEntry>{} : it->second;
    }
    std::uint32_t random32() override {
        // Queued numbers are used up from the front; after that the answer is 0, so a test without
        // a queue stays repeatable.
        if (randoms.empty())
            return 0;
        auto r = randoms.front();
        randoms.erase(randoms.begin());
        return r;
    }
    std::string moduleFolder() const override { return "/module"; }
    std::string defaultsFolder() const override { return configFolder_; }
    std::string documentsFolder() const override { return "/home/u/Documents"; }
    void openFolder(const std::string& path) override { opened.push_back(path); }
    std::unique_ptr<ConfigureSheet> loadConfigureSheet(ConfigureSheetActions&) override {
        if (!layoutPresent)
            return nullptr;
        auto s = std::make_unique<Sheet>();
        sheet = s.get();
        ++sheetsLoaded;
        return s;
    }
    void endSheet(ConfigureSheet&) override { ++sheetsEnded; }
    void log(const std::string& text) override { logs.push_back(text); }
    void beep() override { ++beeps; }

    // Ends the current item's pass, as the player reports it.
    void endPass() {
        if (player && player->onEnd && player->currentItem()) {
            // The handler is copied first because running it may replace or destroy the player
            // that holds onEnd.
            const auto handler = player->onEnd;
            handler(*player->currentItem());
        }
    }

    double now = 0;
    std::set<std::string> files;
    std::map<std::string, std::vector<FolderEntry>> folders;
    std::vector<std::uint32_t> randoms;
    Player* player = nullptr;
    Layer* layer = nullptr;
    Surface* surface = nullptr;
    Sheet* sheet = nullptr;
    int viewsMade = 0;
    int playersMade = 0;
    int sheetsLoaded = 0;
    int sheetsEnded = 0;
    bool layoutPresent = true;
    std::vector<std::string> opened;
    std::vector<std::string> logs;
    int beeps = 0;

  private:
    struct Handle : ScheduledCall {
        explicit Handle(std::shared_ptr<bool> a) : alive(std::move(a)) {}
        ~Handle() override { *alive = false; }
        std::shared_ptr<bool> alive;
    };
    struct Call {
        double due;
        long order;
        std::shared_ptr<bool> alive;
        std::function<void()> fn;
    };
    std::vector<Call> calls_;
    long order_ = 0;
    std::string configFolder_;
};

}  // namespace kovra::test
