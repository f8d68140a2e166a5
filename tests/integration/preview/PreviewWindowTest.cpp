// The preview window on the real platform: a clip from a web server on this
// computer plays in the preview's titled window, its label goes once mpv plays,
// it loops, and an address outside https and loopback http is never opened;
// over https only a trusted certificate plays, and a redirect is not followed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "library/gallery/QorinVideoPreviewWindowController.h"
#include "platform/Platform.h"
#include "tests/integration/wallpaper/DesktopProbe.h"

using parvonel::QorinVideoPreviewWindowController;
using platform::TimeControlStatus;

namespace {

namespace fs = std::filesystem;

// The margins are wide because video coding and colour conversion shift the values a little. Black
// fails on red and white fails on green and blue, so neither a bare window nor white text passes.
bool isRed(QRgb p) {
    return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
}
bool isGreen(QRgb p) {
    return qGreen(p) > 150 && qRed(p) < 90 && qBlue(p) < 90;
}

// A red clip served over plain http on a free loopback port.
class PreviewWindowTest : public ::testing::Test {
  protected:
    // Runs once before the first test, without a fixture object, which is why the state it leaves
    // for the tests is static. Clips, certificates and the trust setting have to be ready before
    // the server process and the first player start.
    static void SetUpTestSuite() {
        const char* tmp = std::getenv("HEADLESS_DESKTOP_TMP");
        // Only this folder is served. The keys, certificates and port file go to its parent, out
        // of the web server's reach.
        folder = fs::path(tmp ? tmp : "/tmp") / "served";
        fs::create_directories(folder);
        // A port file from an earlier run would end the wait below at once and hand the tests dead
        // ports.
        fs::remove(portFile());
        // "lime" is pure green (0, 255, 0); the colour named "green" is only half as bright and
        // would fail isGreen.
        for (auto [name, colour] : {std::pair{"red.mp4", "red"}, std::pair{"green.mp4", "lime"}}) {
            // faststart moves the index to the front of the mp4, so playback can begin before the
            // whole clip has arrived.
            const std::string clip =
                probe::makeClip(name, std::string("color=c=") + colour + ":s=640x360:r=30", 2,
                                {"-movflags", "+faststart"});
            ASSERT_FALSE(clip.empty());
            fs::copy_file(clip, folder / name, fs::copy_options::overwrite_existing);
        }
        // Two certificates for this computer: the players trust the first.
        for (const char* name : {"trusted", "stranger"}) {
            const fs::path key = folder.parent_path() / (std::string(name) + "-key.pem");
            const fs::path cert = folder.parent_path() / (std::string(name) + ".pem");
            ASSERT_EQ(
                probe::run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                            key.string(), "-out", cert.string(), "-subj", "/CN=127.0.0.1",
                            "-addext", "subjectAltName=IP:127.0.0.1", "-days", "2"}),
                0);
        }
        setenv("PARVONEL_TLS_CA_FILE", (folder.parent_path() / "trusted.pem").c_str(), 1);
        // Plain http, and https with the trusted certificate, whose /away
        // sends the player on to plain http.
        server = std::make_unique<probe::Process>(std::vector<std::string>{
            "python3", "-c",
            "import functools, http.server, os, ssl, sys\n"
            "folder, ports, cert, key = sys.argv[1:5]\n"
            "class H(http.server.SimpleHTTPRequestHandler):\n"
            "    def do_GET(self):\n"
            "        if self.path == '/away':\n"
            "            self.send_response(302)\n"
            "            self.send_header('Location', 'http://127.0.0.1:%d/red.mp4' % plain)\n"
            "            return self.end_headers()\n"
            "        return super().do_GET()\n"
            "h = functools.partial(H, directory=folder)\n"
            "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
            "t = http.server.ThreadingHTTPServer(('127.0.0.1', 0), h)\n"
            "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
            "c.load_cert_chain(cert, key)\n"
            "t.socket = c.wrap_socket(t.socket, server_side=True)\n"
            "plain = s.server_address[1]\n"
            "open(ports + '.new', 'w').write('%d %d' % (plain, t.server_address[1]))\n"
            "os.rename(ports + '.new', ports)\n"
            "__import__('threading').Thread(target=t.serve_forever, daemon=True).start()\n"
            "s.serve_forever()\n",
            folder.string(), portFile().string(), (folder.parent_path() / "trusted.pem").string(),
            (folder.parent_path() / "trusted-key.pem").string()});
        // The script writes the numbers under another name and renames the file, so once it exists
        // it is complete. Both sockets are listening by then, and an early connection waits in the
        // backlog.
        ASSERT_TRUE(probe::waitUntil([&] { return fs::exists(portFile()); }, 10));
        // The order matches the script's '%d %d': plain http first, then https. A failed read
        // leaves 0, which the next two checks catch.
        std::ifstream(portFile()) >> port >> httpsPort;
        ASSERT_GT(port, 0);
        ASSERT_GT(httpsPort, 0);
    }
    static void TearDownTestSuite() { server.reset(); }
    static fs::path portFile() { return folder.parent_path() / "ports"; }
    static std::string address(const std::string& name) {
        return "http://127.0.0.1:" + std::to_string(port) + "/" + name;
    }
    static std::string secureAddress(const std::string& path) {
        return "https://127.0.0.1:" + std::to_string(httpsPort) + "/" + path;
    }
    // A point of the window's content, from its middle (where the label
    // lies), below the title bar the window manager adds.
    static QRgb contentPixel(QorinVideoPreviewWindowController& preview, int below) {
        const platform::Rect f = preview.window()->frame();
        const int titleBar = 20;
        return probe::pixel(static_cast<int>(f.x + f.width / 2),
                            static_cast<int>(f.y + titleBar + (f.height - titleBar) / 2 + below));
    }

    static inline fs::path folder;
    static inline std::unique_ptr<probe::Process> server;
    static inline int port = 0;
    static inline int httpsPort = 0;
};

TEST_F(PreviewWindowTest, AStreamedClipPlaysWithoutItsLabelLoopsAndGivesWayToTheNext) {
    QorinVideoPreviewWindowController preview;
    preview.updateWithUrl(address("red.mp4"));
    preview.showWindowController();
    EXPECT_TRUE(preview.isLoadingShown());
    ASSERT_TRUE(probe::waitUntil([&] { return !preview.isLoadingShown(); }, 15));
    EXPECT_EQ(preview.player()->timeControlStatus(), TimeControlStatus::Playing);
    // 100 pixels below the middle is clear of the label, so this checks the video; the next check,
    // at the middle itself, shows that the label is gone from the screen and not just from the
    // controller's state.
    EXPECT_TRUE(probe::waitUntil([&] { return isRed(contentPixel(preview, 100)); }, 5));
    EXPECT_TRUE(probe::waitUntil([&] { return isRed(contentPixel(preview, 0)); }, 5))
        << "the label has left the video";
    // Past the end of the 2-second clip: it plays on from the start.
    probe::pump(3);
    // The readings are compared for difference, not for growth, because the loop may wrap between
    // them: 1.8 seconds can be followed by 0.3. A clip stopped at its end would give the same time
    // twice.
    auto t1 = preview.player()->currentTime();
    probe::pump(0.5);
    auto t2 = preview.player()->currentTime();
    ASSERT_TRUE(t1 && t2);
    EXPECT_NE(*t1, *t2);
    EXPECT_LT(*t2, 2.0);
    EXPECT_TRUE(isRed(contentPixel(preview, 100)));
    preview.window()->close();
    preview.willCloseWindow();
    EXPECT_EQ(preview.player()->timeControlStatus(), TimeControlStatus::Paused);

    // Shown again with another clip: the same player plays the new one.
    preview.updateWithUrl(address("green.mp4"));
    preview.showWindowController();
    EXPECT_TRUE(probe::waitUntil([&] { return !preview.isLoadingShown(); }, 15));
    // Green rules out a last frame of the red clip still standing in the window.
    EXPECT_TRUE(probe::waitUntil([&] { return isGreen(contentPixel(preview, 100)); }, 5));
}

TEST_F(PreviewWindowTest, TheExclusiveGallerysPreviewFillsTheVisibleAreaWithVideo) {
    QorinVideoPreviewWindowController preview;
    preview.updateVisibleScreen();
    preview.updateWithUrl(address("red.mp4"));
    preview.showWindowController();
    ASSERT_TRUE(probe::waitUntil([&] { return !preview.isLoadingShown(); }, 15));
    const platform::Rect area = platform::current().screens().screens().front().visibleFrame;
    // The window manager may apply the size late, so this polls. It allows 2 pixels of width and
    // 40 of height to be missing.
    ASSERT_TRUE(probe::waitUntil(
        [&] {
            const platform::Rect f = preview.window()->frame();
            return f.width >= area.width - 2 && f.height >= area.height - 40;
        },
        5));
    // Near the lower corners of the area: the video, not the window's black.
    const int bottom = static_cast<int>(area.y + area.height) - 40;
    EXPECT_TRUE(probe::waitUntil(
        [&] {
            return isRed(probe::pixel(static_cast<int>(area.x) + 20, bottom)) &&
                   isRed(probe::pixel(static_cast<int>(area.x + area.width) - 20, bottom));
        },
        5));
    preview.willCloseWindow();
}

TEST_F(PreviewWindowTest, ARefusedAddressKeepsTheLabelAndIsNeverOpened) {
    QorinVideoPreviewWindowController preview;
    // The host merely begins with "localhost", which a check of the prefix alone would accept; the
    // port is the real server's.
    preview.updateWithUrl("http://localhost.example:" + std::to_string(port) + "/red.mp4");
    preview.showWindowController();
    // That nothing happens can only be seen by waiting: the label must still be there after three
    // seconds.
    probe::pump(3);
    EXPECT_TRUE(preview.isLoadingShown());
    EXPECT_EQ(preview.player()->timeControlStatus(),
              TimeControlStatus::WaitingToPlayAtSpecifiedRate);
    // A playable address afterwards plays in the same player.
    preview.updateWithUrl(address("red.mp4"));
    EXPECT_TRUE(probe::waitUntil([&] { return !preview.isLoadingShown(); }, 15));
}

// In the redirect case the certificate is good and the target is a clip that plays when opened
// directly, so the redirect alone can keep the label up.
TEST_F(PreviewWindowTest, OverHttpsOnlyATrustedCertificatePlaysAndNoRedirectIsFollowed) {
    struct Case {
        const char* name;
        const char* caFile;  // the players' trusted certificate
        const char* path;
        bool plays;
    };
    const Case cases[] = {
        {"a trusted certificate", "trusted.pem", "red.mp4", true},
        {"a certificate of nobody trusted", "stranger.pem", "red.mp4", false},
        {"a redirect to plain http", "trusted.pem", "away", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the controller exists, so that its new player starts with this case's
        // certificate.
        setenv("PARVONEL_TLS_CA_FILE", (folder.parent_path() / c.caFile).c_str(), 1);
        QorinVideoPreviewWindowController preview;
        preview.updateWithUrl(secureAddress(c.path));
        preview.showWindowController();
        if (c.plays) {
            EXPECT_TRUE(probe::waitUntil([&] { return !preview.isLoadingShown(); }, 15));
            EXPECT_TRUE(probe::waitUntil([&] { return isRed(contentPixel(preview, 100)); }, 5));
        } else {
            probe::pump(4);
            EXPECT_TRUE(preview.isLoadingShown());
        }
        preview.willCloseWindow();
    }
    // The environment belongs to the whole process and the suite's setup does not run again, so
    // later tests need the trusted file back.
    setenv("PARVONEL_TLS_CA_FILE", (folder.parent_path() / "trusted.pem").c_str(), 1);
}

}  // namespace
