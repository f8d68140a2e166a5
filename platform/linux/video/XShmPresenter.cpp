#include "XShmPresenter.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <memory>

namespace platform::real {

namespace {
constexpr int kCompletionTimeoutMs = 100;

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
}  // namespace

ShmConnection::ShmConnection() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_))
        return;
    const auto* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm && shm->present)
        completion_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
}

ShmConnection::~ShmConnection() {
    xcb_disconnect(connection_);
}

void ShmConnection::drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        XcbReply<xcb_generic_event_t> owned(event, &std::free);
        // Errors (a window that went away) need nothing: the next put tries again.
        if ((event->response_type & 0x7f) == completion_)
            busy_.erase(reinterpret_cast<xcb_shm_completion_event_t*>(event)->shmseg);
    }
}

void ShmConnection::waitUntilFree(xcb_shm_seg_t segment) {
    if (!isBusy(segment))
        return;
    xcb_flush(connection_);
    pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
    for (;;) {
        drain();
        if (!isBusy(segment) || xcb_connection_has_error(connection_))
            break;
        if (poll(&fd, 1, kCompletionTimeoutMs) <= 0)
            break;
    }
    busy_.erase(segment);
}

XShmPresenter::XShmPresenter(ShmConnection& connection, xcb_window_t window, int width, int height)
    : connection_(connection), window_(window), width_(width), height_(height) {
    xcb_connection_t* c = connection.get();
    if (width <= 0 || height <= 0 || width > 0xffff || height > 0xffff || !connection.isValid())
        return;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry || (geometry->depth != 24 && geometry->depth != 32))
        return;
    depth_ = geometry->depth;
    // Rows aligned for the renderer's vector code.
    stride_ = (static_cast<std::size_t>(width) * 4 + 63) & ~std::size_t{63};
    const std::size_t bytes = stride_ * static_cast<std::size_t>(height);
    for (auto& buffer : buffers_) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return;
        void* address = shmat(id, nullptr, 0);
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        XcbReply<xcb_generic_error_t> error(
            xcb_request_check(
                c, xcb_shm_attach_checked(c, segment, static_cast<std::uint32_t>(id), 0)),
            &std::free);
        // Freed once both sides let go of it.
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return;
        if (error) {
            shmdt(address);
            return;
        }
        buffer = {segment, static_cast<std::uint8_t*>(address)};
    }
    gc_ = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

XShmPresenter::~XShmPresenter() {
    xcb_connection_t* c = connection_.get();
    for (auto& buffer : buffers_) {
        if (!buffer.pixels)
            continue;
        connection_.waitUntilFree(buffer.segment);
        xcb_shm_detach(c, buffer.segment);
        shmdt(buffer.pixels);
    }
    if (gc_)
        xcb_free_gc(c, gc_);
    xcb_flush(c);
}

std::uint8_t* XShmPresenter::backPixels() {
    if (!isValid())
        return nullptr;
    connection_.waitUntilFree(buffers_[back_].segment);
    return buffers_[back_].pixels;
}

void XShmPresenter::present() {
    if (!isValid())
        return;
    Buffer& buffer = buffers_[back_];
    const auto w = static_cast<std::uint16_t>(width_);
    const auto h = static_cast<std::uint16_t>(height_);
    xcb_shm_put_image(connection_.get(), window_, gc_, static_cast<std::uint16_t>(stride_ / 4), h,
                      0, 0, w, h, 0, 0, depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, buffer.segment, 0);
    connection_.markBusy(buffer.segment);
    back_ = 1 - back_;
}

}  // namespace platform::real
