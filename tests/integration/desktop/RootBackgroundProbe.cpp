// Compares the root window's background pixmap (_XROOTPMAP_ID), monitor by
// monitor in the program's display order, with the given pictures:
//   root-background-probe PICTURE_FOR_DISPLAY_0 [PICTURE_FOR_DISPLAY_1 ...]
// Exit 0 when every monitor shows its picture (fill, centre-cropped).
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

namespace {

QImage rootBackground() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // The 1 asks for an existing atom only, so the reply holds XCB_ATOM_NONE if no client has ever
    // interned the name. 13 is the length of the name.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, 13, "_XROOTPMAP_ID"), nullptr);
    QImage image;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_PIXMAP, 0, 1), nullptr);
        // A property that is missing or not of type PIXMAP comes back with no value, so only a
        // single 32-bit id passes.
        if (property != nullptr && xcb_get_property_value_length(property) == 4) {
            const auto pixmap = *static_cast<xcb_pixmap_t*>(xcb_get_property_value(property));
            // The server rejects a rectangle that reaches outside the pixmap. A pixmap smaller
            // than the root window therefore gives a null reply, and the caller gets a null image.
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0, 0, screen->width_in_pixels,
                              screen->height_in_pixels, ~0u),
                nullptr);
            if (reply != nullptr) {
                // This QImage constructor only wraps the reply's memory. The deep copy is what
                // lets the reply be freed below.
                image = QImage(xcb_get_image_data(reply), screen->width_in_pixels,
                               screen->height_in_pixels, QImage::Format_RGB32)
                            .copy();
                std::free(reply);
            }
        }
        std::free(property);
    }
    std::free(atom);
    xcb_disconnect(c);
    return image;
}

// Mean absolute difference per colour channel, from 0 for equal pictures to 255 for black against
// white. Both images are first shrunk to 64 by 36, which evens out small resampling differences.
// If only red differs, by 30 everywhere, the result is 10.
double difference(const QImage& a, const QImage& b) {
    const QImage x = a.scaled(64, 36).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.scaled(64, 36).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int j = 0; j < 36; ++j) {
        for (int i = 0; i < 64; ++i) {
            const QRgb p = x.pixel(i, j);
            const QRgb q = y.pixel(i, j);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (64.0 * 36 * 3);
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before screens() is asked for the monitors.
    QGuiApplication app(argc, argv);
    const QImage background = rootBackground();
    if (background.isNull()) {
        std::fprintf(stderr, "no root background pixmap\n");
        return 1;
    }
    const auto screens = QGuiApplication::screens();
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        // Argument i belongs to screen i - 1. More pictures than monitors is a failure at once.
        if (i - 1 >= screens.size())
            return 1;
        const QRect rect = screens[i - 1]->geometry();
        const QImage picture(argv[i]);
        // Scales until the picture covers the monitor, then cuts the overhang evenly from both
        // sides. A 4000x3000 picture on a 1920x1080 monitor becomes 1920x1440, and the crop starts
        // 180 rows down.
        const QImage expected =
            picture.scaled(rect.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage crop =
            expected.copy((expected.width() - rect.width()) / 2,
                          (expected.height() - rect.height()) / 2, rect.width(), rect.height());
        const double d = difference(background.copy(rect), crop);
        std::printf("display %d: mean difference %.1f\n", i - 1, d);
        // The threshold leaves room for a different scaler having drawn the background. A picture
        // that cannot be loaded counts as a failure whatever the difference says.
        if (picture.isNull() || d > 8.0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
