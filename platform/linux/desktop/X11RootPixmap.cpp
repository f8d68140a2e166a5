// Xlib and Qt headers do not mix (Xlib defines None, Bool, Status...): the root
// pixmap is kept apart from the Qt side of the desktop picture.
#include "X11RootPixmap.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <vector>

namespace platform::real {

namespace {

// Lets a callback paint into a 32-bit buffer and makes the result the root window's background
// pixmap. updateRootBackground drives the work on a connection of its own: it checks the visual,
// looks up the current pixmap, prepares the buffer, has it drawn, uploads it, publishes the new
// pixmap and closes the connection with its resources retained. Meanwhile this handler swallows X
// errors, since Xlib's default one exits the process.
int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// Errors are ignored meanwhile (a stale pixmap id must not end the process).
class IgnoredXErrors {
  public:
    // The error handler belongs to the whole process, not to one display, so the previous one is
    // put back on every way out of the scope.
    IgnoredXErrors() : previous_(XSetErrorHandler(&ignoreXError)) {}
    ~IgnoredXErrors() { XSetErrorHandler(previous_); }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

  private:
    XErrorHandler previous_;
};

// Answers None when the property is missing or is not exactly one pixmap id.
Pixmap pixmapProperty(Display* display, Window root, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Pixmap pixmap = None;
    if (XGetWindowProperty(display, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data != nullptr) {
        // Xlib hands out 32-bit property items as unsigned long, 8 bytes each on 64-bit Linux, so
        // the item is read at that width.
        pixmap = static_cast<Pixmap>(*reinterpret_cast<unsigned long*>(data));
    }
    // Xlib can allocate data even when the type or format does not match, so it is freed whatever
    // the test above said.
    if (data != nullptr)
        XFree(data);
    return pixmap;
}

// With these masks a server pixel has the same colour layout as the buffer's words, so pixels can
// be copied without conversion.
bool isRgb32Visual(Display* display, int screen) {
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    return (depth == 24 || depth == 32) && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

// The pixels of the current background when it covers the whole root.
void copyBackground(Display* display, Pixmap pixmap, std::vector<std::uint8_t>& pixels, int width,
                    int height, int stride) {
    if (pixmap == None)
        return;
    Window ignoredRoot = None;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    // XGetGeometry answers 0 for a pixmap that no longer exists. The size must match exactly
    // because the rows are copied without scaling or clipping.
    if (XGetGeometry(display, pixmap, &ignoredRoot, &x, &y, &w, &h, &border, &depth) == 0 ||
        static_cast<int>(w) != width || static_cast<int>(h) != height)
        return;
    XImage* old = XGetImage(display, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    if (old == nullptr)
        return;
    // Rows are copied one at a time because the image's bytes_per_line may differ from the
    // buffer's stride. Any other pixel layout leaves the buffer black.
    if (old->bits_per_pixel == 32 && old->byte_order == LSBFirst) {
        for (int row = 0; row < height; ++row)
            std::memcpy(pixels.data() + static_cast<std::size_t>(row) * stride,
                        old->data + static_cast<std::ptrdiff_t>(row) * old->bytes_per_line,
                        static_cast<std::size_t>(width) * 4);
    }
    XDestroyImage(old);
}

}  // namespace

bool updateRootBackground(const RootArea& painted, const RootDrawing& draw) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    IgnoredXErrors ignored;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    if (!isRgb32Visual(display, screen)) {
        XCloseDisplay(display);
        return false;
    }
    const Atom rootId = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetrootId = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    const Pixmap oldRoot = pixmapProperty(display, root, rootId);
    const Pixmap oldEsetroot = pixmapProperty(display, root, esetrootId);

    const int stride = width * 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 0);
    // Byte 3 is the top byte of a little-endian word, so each pixel starts as 0xff000000, opaque
    // black.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xff;
    // On a root 1920 wide, an area at x = -10 with width 1930 just reaches the right edge and
    // covers it; at x = 0 with width 1919 one column would remain.
    const bool coversRoot = painted.x <= 0 && painted.y <= 0 &&
                            painted.x + painted.width >= width &&
                            painted.y + painted.height >= height;
    if (!coversRoot)
        copyBackground(display, oldRoot, pixels, width, height, stride);
    draw(pixels.data(), width, height, stride);

    const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
    const Pixmap pixmap = XCreatePixmap(display, root, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), depth);
    // The image only wraps the vector's memory, so the vector must stay alive and keep its size
    // until the upload is done.
    XImage* image =
        XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0,
                     reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(width),
                     static_cast<unsigned>(height), 32, stride);
    if (image == nullptr) {
        XFreePixmap(display, pixmap);
        XCloseDisplay(display);
        return false;
    }
    image->byte_order = LSBFirst;  // 0xffRRGGBB words in little-endian memory
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFreeGC(display, gc);
    // XDestroyImage frees the data pointer too, which would release memory that the vector frees
    // again.
    image->data = nullptr;  // the vector owns the pixels
    XDestroyImage(image);

    // A pixmap that both properties name was left by a setter's closed
    // connection (ours last time): freeing that connection's resources frees it.
    if (oldRoot != None && oldRoot == oldEsetroot)
        XKillClient(display, oldRoot);
    XChangeProperty(display, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XChangeProperty(display, root, esetrootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    // Setting the background does not repaint by itself; XClearWindow makes the new picture
    // visible.
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    // Must precede the close: by default the server frees a closing connection's pixmaps, and the
    // properties would then name a dead id. The failure paths above close without it and so leave
    // nothing behind.
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

}  // namespace platform::real
