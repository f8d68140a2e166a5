#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the screen-saver module asks of the machine it runs on. The real side
// (saver/linux) backs it with libmpv, xcb and Qt; the tests with fakes on a
// virtual clock. Every call is made on the main thread.
namespace kovra {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

// A delayed call on the main thread; destroying the handle cancels it.
class ScheduledCall {
  public:
    virtual ~ScheduledCall() = default;
};

// The picture of one player: fills its view (aspect fill) on black.
class SaverLayer {
  public:
    virtual ~SaverLayer() = default;
    virtual void setFrame(const Rect& frame) = 0;
};

// A view that carries the player's picture, the size of the screen-saver view.
class SaverSurface {
  public:
    virtual ~SaverSurface() = default;
    virtual void setFrame(const Rect& frame) = 0;
    virtual Rect bounds() const = 0;
};

// The player of one local video file at a time. An item is known by a number
// that changes with every replacement; an end of pass names the item that
// ended, so that a late report about an item already replaced does nothing.
class SaverPlayer {
  public:
    using ItemId = std::uint64_t;
    using EndHandler = std::function<void(ItemId)>;

    virtual ~SaverPlayer() = default;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Replaces the current item with the file at `path`, or with none.
    virtual void replaceCurrentItem(const std::optional<std::string>& path) = 0;
    virtual std::optional<ItemId> currentItem() const = 0;
    // Seeks the item to time zero when it is still the current one.
    virtual void seekToZero(ItemId item) = 0;
    virtual void setMuted(bool muted) = 0;
    // Called at the end of each pass of the current item; the player stays on
    // the last frame (nothing advances by itself).
    virtual void setEndHandler(EndHandler handler) = 0;
};

// The configuration sheet as its owner sees it (its controls by name).
class ConfigureSheet {
  public:
    virtual ~ConfigureSheet() = default;
    virtual int selectedPlayModeIndex() const = 0;
    virtual void selectPlayModeIndex(int index) = 0;
    virtual int videoMuteState() const = 0;  // 0 or 1
    virtual void setVideoMuteState(int state) = 0;
};

// Actions of the configuration sheet, wired by the layout's loader.
class ConfigureSheetActions {
  public:
    virtual ~ConfigureSheetActions() = default;
    virtual void cancelButtonAction(ConfigureSheet& sender) = 0;
    virtual void confirmButtonAction(ConfigureSheet& sender) = 0;
    virtual void importDefaultVideo(ConfigureSheet& sender) = 0;
    virtual void videoMuteButtonAction(ConfigureSheet& sender) = 0;
};

struct FolderEntry {
    std::string name;
    bool isFolder = false;
};

class SaverHost {
  public:
    virtual ~SaverHost() = default;

    virtual std::unique_ptr<ScheduledCall> scheduleAfter(double seconds,
                                                         std::function<void()> call) = 0;

    virtual std::unique_ptr<SaverSurface> makePlayerView(const Rect& frame) = 0;
    virtual std::unique_ptr<SaverPlayer> makePlayer(const std::string& path) = 0;
    // A layer showing `player` inside `view`; it lives no longer than either.
    virtual std::unique_ptr<SaverLayer> makePlayerLayer(SaverPlayer& player, SaverSurface& view,
                                                        const Rect& frame) = 0;

    virtual bool fileExists(const std::string& path) const = 0;
    // The entries of a folder in the order the system lists them; empty when
    // it cannot be read.
    virtual std::vector<FolderEntry> contentsOfFolder(const std::string& path) const = 0;
    virtual std::uint32_t random32() = 0;

    // The folder the module's program and files lie in.
    virtual std::string moduleFolder() const = 0;
    // The folder the module keeps its defaults in.
    virtual std::string defaultsFolder() const = 0;
    virtual std::string documentsFolder() const = 0;
    virtual void openFolder(const std::string& path) = 0;

    // The sheet from the module's layout file, its controls wired to
    // `owner`; none when the layout cannot be loaded.
    virtual std::unique_ptr<ConfigureSheet> loadConfigureSheet(ConfigureSheetActions& owner) = 0;
    virtual void endSheet(ConfigureSheet& sheet) = 0;

    virtual void log(const std::string& text) = 0;
    virtual void beep() = 0;
};

}  // namespace kovra
