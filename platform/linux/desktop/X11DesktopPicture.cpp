// Desktop pictures on X: one picture per monitor composed into a pixmap of the
// root window's size and made the root background (_XROOTPMAP_ID and
// ESETROOT_PMAP_ID, the convention of bare window managers and their pagers).
// Desktops that paint their own background are told through their own setting.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <cstdlib>

#include "X11RootPixmap.h"
#include "platform/Files.h"
#include "platform/linux/DesktopServices.h"

namespace platform::real {

namespace {

void drawFilled(QImage& canvas, const QRect& target, const QImage& picture) {
    // Fill the monitor, centre-cropped, like the wallpaper itself.
    const QImage scaled =
        picture.scaled(target.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect source((scaled.width() - target.width()) / 2,
                       (scaled.height() - target.height()) / 2, target.width(), target.height());
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(target, scaled, source);
}

class X11DesktopPicture : public DesktopPicture {
  public:
    bool setDesktopImage(const std::string& path, std::size_t screenIndex) override {
        const auto screens = QGuiApplication::screens();
        if (screenIndex >= static_cast<std::size_t>(screens.size()) || !fileExists(path))
            return false;
        QImage picture(QString::fromStdString(path));
        if (picture.isNull())
            return false;
        QScreen* screen = screens[static_cast<int>(screenIndex)];
        const qreal ratio = screen->devicePixelRatio();
        const QRect logical = screen->geometry();
        const QRect native(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                           qRound(logical.width() * ratio), qRound(logical.height() * ratio));
        const bool painted = paintRoot(native, picture.convertToFormat(QImage::Format_RGB32));
        tellDesktop(path, screen->name());
        return painted;
    }

  private:
    static bool paintRoot(const QRect& target, const QImage& picture) {
        return updateRootBackground([&](std::uint8_t* pixels, int width, int height, int stride) {
            QImage canvas(pixels, width, height, stride, QImage::Format_RGB32);
            drawFilled(canvas, target, picture);
        });
    }

    // Desktops that draw their own background: their setting, as argument lists.
    static void tellDesktop(const std::string& path, const QString& outputName) {
        const QString desktop = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP"));
        const QStringList names = desktop.split(':', Qt::SkipEmptyParts);
        const QString file = QString::fromStdString(path);
        if (names.contains("GNOME", Qt::CaseInsensitive) ||
            names.contains("Unity", Qt::CaseInsensitive)) {
            // One picture for all monitors.
            const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
            for (const char* key : {"picture-uri", "picture-uri-dark"})
                QProcess::startDetached("gsettings",
                                        {"set", "org.gnome.desktop.background", key, uri});
        } else if (names.contains("XFCE", Qt::CaseInsensitive)) {
            for (int workspace = 0; workspace < 4; ++workspace) {
                const QString property =
                    QString("/backdrop/screen0/monitor%1/workspace%2/last-image")
                        .arg(outputName)
                        .arg(workspace);
                QProcess::startDetached("xfconf-query", {"-c", "xfce4-desktop", "-p", property,
                                                         "-n", "-t", "string", "-s", file});
            }
        }
    }
};

}  // namespace

std::unique_ptr<DesktopPicture> makeX11DesktopPicture() {
    return std::make_unique<X11DesktopPicture>();
}

}  // namespace platform::real
