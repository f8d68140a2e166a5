// Desktop pictures on X: one picture per monitor composed into a pixmap of the
// root window's size and made the root background (_XROOTPMAP_ID and
// ESETROOT_PMAP_ID, the convention of bare window managers and their pagers).
// Desktops that paint their own background are told through their own setting;
// GNOME takes one picture for every monitor, so it gets the same composition,
// spanned across them.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <string_view>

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
        // Only a desktop with one picture for every monitor needs the whole
        // background as drawn: a root-sized copy is made for it alone.
        const bool spans = spansMonitors();
        QImage composed;
        const bool painted = paintRoot(native, picture.convertToFormat(QImage::Format_RGB32),
                                       spans ? &composed : nullptr);
        tellDesktop(path, screen->name(), composed);
        return painted;
    }

  private:
    static bool spansMonitors() {
        const QString desktop = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP"));
        const QStringList names = desktop.split(':', Qt::SkipEmptyParts);
        return names.contains("GNOME", Qt::CaseInsensitive) ||
               names.contains("Unity", Qt::CaseInsensitive);
    }

    // Paints the monitor's part of the root background; `composed`, when
    // given, receives the whole background as drawn (every monitor's picture
    // at its place).
    static bool paintRoot(const QRect& target, const QImage& picture, QImage* composed) {
        const RootArea area{target.x(), target.y(), target.width(), target.height()};
        return updateRootBackground(
            area, [&](std::uint8_t* pixels, int width, int height, int stride) {
                QImage canvas(pixels, width, height, stride, QImage::Format_RGB32);
                drawFilled(canvas, target, picture);
                if (composed)
                    *composed = canvas.copy();
            });
    }

    // The composition as a file beside the monitor's picture. Two names in
    // turn: the setting must change for the desktop to read the file again.
    std::string writeComposition(const std::string& picturePath, const QImage& composed) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        if (!composed.save(&buffer, "JPEG", 92))
            return {};
        spannedTurn_ = !spannedTurn_;
        const auto target = std::filesystem::path(picturePath).parent_path() /
                            (spannedTurn_ ? "spanned-desktop-a.jpeg" : "spanned-desktop-b.jpeg");
        if (!writeFileAtomically(target, std::string_view(data.constData(), data.size())))
            return {};
        return target.string();
    }

    static void setGnomeBackground(const QString& file, const char* options) {
        const QString uri = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
        for (const char* key : {"picture-uri", "picture-uri-dark"})
            QProcess::startDetached("gsettings", {"set", "org.gnome.desktop.background", key, uri});
        if (options)
            QProcess::startDetached(
                "gsettings", {"set", "org.gnome.desktop.background", "picture-options", options});
    }

    // Desktops that draw their own background: their setting, as argument lists.
    void tellDesktop(const std::string& path, const QString& outputName, const QImage& composed) {
        const QString desktop = QString::fromLocal8Bit(std::getenv("XDG_CURRENT_DESKTOP"));
        const QStringList names = desktop.split(':', Qt::SkipEmptyParts);
        const QString file = QString::fromStdString(path);
        if (spansMonitors()) {
            // One picture for all monitors: the composition, spanned; without
            // one (no root background could be drawn), the monitor's own.
            const std::string spanned =
                composed.isNull() ? std::string{} : writeComposition(path, composed);
            if (!spanned.empty())
                setGnomeBackground(QString::fromStdString(spanned), "spanned");
            else
                setGnomeBackground(file, nullptr);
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

    bool spannedTurn_ = false;
};

}  // namespace

std::unique_ptr<DesktopPicture> makeX11DesktopPicture() {
    return std::make_unique<X11DesktopPicture>();
}

}  // namespace platform::real
