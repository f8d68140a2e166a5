#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <set>

namespace platform::real {

// A connection of the render thread, and the shared-memory images the X server
// has not finished reading yet.
class ShmConnection {
  public:
    ShmConnection();
    ~ShmConnection();
    ShmConnection(const ShmConnection&) = delete;
    ShmConnection& operator=(const ShmConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    bool isValid() const { return completion_ != 0; }
    void markBusy(xcb_shm_seg_t segment) { busy_.insert(segment); }
    bool isBusy(xcb_shm_seg_t segment) const { return busy_.count(segment) != 0; }
    // Reads the events waiting, and the completions among them.
    void drain();
    // Waits until the X server is done with the image, at most timeoutMs (a
    // put whose window is gone never completes); whether it is.
    bool waitUntilFree(xcb_shm_seg_t segment, int timeoutMs = kCompletionTimeoutMs);
    static constexpr int kCompletionTimeoutMs = 100;

  private:
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t completion_ = 0;
    std::set<xcb_shm_seg_t> busy_;
};

// Shows frames in one X window through shared-memory images, double
// buffered: the next frame is drawn into one image while the X server still
// reads the other. The second image is made only once the server has taken
// more than a moment to read the first a few times within some seconds (mpv
// hands frames over about 50 ms before they are due, and a put mostly takes
// a millisecond or two), so that a window costs one image where one does. Used on
// one thread only, with a connection of that thread.
class XShmPresenter {
  public:
    XShmPresenter(ShmConnection& connection, xcb_window_t window, int width, int height);
    ~XShmPresenter();
    XShmPresenter(const XShmPresenter&) = delete;
    XShmPresenter& operator=(const XShmPresenter&) = delete;

    bool isValid() const { return gc_ != 0; }
    xcb_window_t window() const { return window_; }
    int width() const { return width_; }
    int height() const { return height_; }
    std::size_t stride() const { return stride_; }
    // A window with an alpha channel (depth 32) needs the fourth byte opaque.
    bool hasAlpha() const { return depth_ == 32; }

    // The image the next frame goes into (BGRX, stride() bytes a row), once
    // the X server is done with it.
    std::uint8_t* backPixels();
    // Puts the back image into the window and swaps.
    void present();

  private:
    struct Buffer {
        xcb_shm_seg_t segment = 0;
        std::uint8_t* pixels = nullptr;
    };

    ShmConnection& connection_;
    xcb_window_t window_;
    int width_;
    int height_;
    std::size_t stride_ = 0;
    std::uint8_t depth_ = 24;
    xcb_gcontext_t gc_ = 0;
    bool addBuffer();
    void releaseBuffer(int index);

    std::size_t bytes_ = 0;
    Buffer buffers_[2];
    int count_ = 0;
    int back_ = -1;     // the image the next frame goes into, once chosen
    int last_ = -1;     // the image put last
    int slowPuts_ = 0;  // times the one image was still being read lately
    int frames_ = 0;    // frames since slowPuts_ was cleared
};

}  // namespace platform::real
