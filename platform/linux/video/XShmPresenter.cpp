/*
 * Moves finished frames into X windows through shared-memory images and tracks which of them the
 * server may still be reading. A caller draws into backPixels() and then calls present(), which
 * queues the put and marks the segment busy; the completion event read in drain() clears that
 * mark. The busy set belongs to the connection, so presenters sharing one also collect each
 * other's completions. The connection has to outlive its presenters, whose destructors still send
 * requests on it.
 */
#include "XShmPresenter.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <memory>

namespace platform::real {

namespace {
// How long a frame may wait for the server to finish with the one image
// before the read counts as slow: well within mpv's lead.
constexpr int kShortWaitMs = 30;
// Slow reads within so many frames before a second image is made (a stall or
// two happen while the desktop starts).
constexpr int kSlowPutsForSecondImage = 5;
constexpr int kSlowPutsWindowFrames = 300;

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
}  // namespace

ShmConnection::ShmConnection() {
    // xcb_connect returns an object even when it fails, so the destructor can disconnect in either
    // case.
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    const auto* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    // The server assigns extension event numbers at run time, hence base plus offset. Without the
    // extension this stays 0, which isValid() tests.
    if (shm && shm->present)
        completion_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
}

ShmConnection::~ShmConnection() {
    xcb_disconnect(connection_);
}

void ShmConnection::drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        // xcb hands over malloc'ed events, so they are freed with free(). The mask below drops the
        // bit that marks an event sent by another client.
        XcbReply<xcb_generic_event_t> owned(event, &std::free);
        // Errors (a window that went away) need nothing: the next put tries again.
        if ((event->response_type & 0x7f) == completion_)
            busy_.erase(reinterpret_cast<xcb_shm_completion_event_t*>(event)->shmseg);
    }
}

bool ShmConnection::waitUntilFree(xcb_shm_seg_t segment, int timeoutMs) {
    if (!isBusy(segment))
        return true;
    // The put may still sit in xcb's output buffer, and the server cannot complete what it has not
    // received.
    xcb_flush(connection_);
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    for (;;) {
        // Drained before polling: xcb may already have moved the completion from the socket into
        // its own queue, where poll() would not see it.
        drain();
        if (!isBusy(segment) || xcb_connection_has_error(connection_))
            break;
        if (poll(&fd, 1, timeoutMs) <= 0)
            break;
    }
    if (!isBusy(segment))
        return true;
    // Only the full wait gives a segment up. After a shorter one, such as kShortWaitMs, it stays
    // busy and the caller can wait again.
    if (timeoutMs >= kCompletionTimeoutMs)
        busy_.erase(segment);  // given up on: its window is gone
    return false;
}

XShmPresenter::XShmPresenter(ShmConnection& connection, xcb_window_t window, int width, int height)
    : connection_(connection), window_(window), width_(width), height_(height) {
    xcb_connection_t* c = connection.get();
    // Any early return here leaves gc_ at 0, so isValid() is false and backPixels() returns null.
    // The put request carries sizes in 16 bits, hence the upper limit.
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff || !connection.isValid())
        return;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32))
        return;
    depth_ = geometry->depth;
    // Rows aligned for the renderer's vector code.
    stride_ = (static_cast<std::size_t>(width) * 4 + 63) & ~std::size_t{63};
    // For a width of 1366, a row needs 5464 bytes and is rounded up to 5504; 768 such rows take
    // 4227072 bytes.
    bytes_ = stride_ * static_cast<std::size_t>(height);
    if (!addBuffer())
        return;
    gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

// Creates a segment, maps it here and has the server attach it. A failure undoes the earlier steps
// and leaves buffers_ and count_ as they were.
bool XShmPresenter::addBuffer() {
    xcb_connection_t* c = connection_.get();
    const int id = shmget(IPC_PRIVATE, bytes_, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (reinterpret_cast<std::intptr_t>(address) == -1) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    // Waits for the server's answer, so the server has attached before the id is marked for
    // removal. A server that cannot reach this machine's memory, such as a remote one, reports its
    // error here.
    XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)),
        &std::free);
    // Freed once both sides let go of it.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        shmdt(address);
        return false;
    }
    buffers_[count_++] = {segment, static_cast<std::uint8_t*>(address)};
    return true;
}

// Waits for the server, lets go on both sides and closes the gap in buffers_. last_ follows its
// image: releasing index 0 while last_ is 1 makes it 0.
void XShmPresenter::releaseBuffer(int index) {
    connection_.waitUntilFree(buffers_[index].segment);
    xcb_shm_detach(connection_.get(), buffers_[index].segment);
    shmdt(buffers_[index].pixels);
    for (int i = index; i + 1 < count_; ++i)
        buffers_[i] = buffers_[i + 1];
    buffers_[--count_] = {};
    if (last_ == index)
        last_ = -1;
    else if (last_ > index)
        --last_;
}

XShmPresenter::~XShmPresenter() {
    while (count_ > 0)
        releaseBuffer(count_ - 1);
    if (gc_)
        xcb_free_gc(connection_.get(), gc_);
    xcb_flush(connection_.get());
}

// Chooses an image once per frame; further calls before present() return the same pixels.
std::uint8_t* XShmPresenter::backPixels() {
    if (!isValid())
        return nullptr;
    if (back_ >= 0)
        return buffers_[back_].pixels;
    if (count_ == 1) {
        back_ = 0;
        // The 301st frame clears both counts, so slow reads spread over a long time do not add up
        // to a second image.
        if (++frames_ > kSlowPutsWindowFrames)
            frames_ = slowPuts_ = 0;
        // The fifth slow read adds an image and draws into it at once. Earlier ones, or a failed
        // addBuffer(), wait for the first image with the longer timeout.
        if (!connection_.waitUntilFree(buffers_[0].segment, kShortWaitMs)) {
            if (++slowPuts_ >= kSlowPutsForSecondImage && addBuffer())
                back_ = 1;
            else
                connection_.waitUntilFree(buffers_[0].segment);
        }
    } else {
        // The one put first is done first.
        back_ = last_ == 0 ? 1 : 0;
        connection_.waitUntilFree(buffers_[back_].segment);
    }
    return buffers_[back_].pixels;
}

void XShmPresenter::present() {
    if (!backPixels())
        return;
    const Buffer& buffer = buffers_[back_];
    const auto w = static_cast<std::uint16_t>(width_);
    const auto h = static_cast<std::uint16_t>(height_);
    // The source width is the stride in pixels, 5504 / 4 = 1376 for a width of 1366, of which w
    // columns are shown. The 1 requests the completion event that ends the busy state. The request
    // is only queued; a flush of the connection sends it.
    xcb_shm_put_image(connection_.get(), window_, gc_, static_cast<std::uint16_t>(stride_ / 4), h,
                      0, 0, w, h, 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, buffer.segment, 0);
    connection_.markBusy(buffer.segment);
    last_ = back_;
    back_ = -1;
}

}  // namespace platform::real
