#pragma once

#include <mpv/client.h>
#include <mpv/render.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::real {

// Renders one mpv handle's frames in software, on a thread of its own woken
// by mpv, into every window that shows them: once per output size, the
// picture copied into each further window of that size, each window with its
// own veil. Hidden windows get nothing. The render context must end before
// the handle does.
class SoftwareRender {
  public:
    struct Output {
        std::uint64_t id = 0;
        std::uint32_t window = 0;
        int width = 0;
        int height = 0;
        double veil = 0;  // 0 clear to 1 black
        bool visible = true;
        bool operator==(const Output&) const = default;
    };

    explicit SoftwareRender(mpv_handle* handle);
    ~SoftwareRender();
    SoftwareRender(const SoftwareRender&) = delete;
    SoftwareRender& operator=(const SoftwareRender&) = delete;

    bool isValid() const { return context_ != nullptr; }
    // Adds an output or changes it (the thread draws it again). Any thread.
    void setOutput(const Output& output);
    void removeOutput(std::uint64_t id);

  private:
    static void update(void* self);
    void run();
    void wake(bool configChanged);

    mpv_render_context* context_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wakeup_;
    bool stop_ = false;
    bool frameUpdate_ = false;
    bool configChanged_ = false;
    std::vector<Output> outputs_;
    std::string statsFile_;
    std::thread thread_;
};

// Darkens a copy of an image by veil (0 none, 1 black), row by row.
void copyWithVeil(const std::uint8_t* from, std::uint8_t* to, std::size_t stride, int rows,
                  double veil);

// Sets the fourth byte of every BGRX pixel to opaque.
void makeOpaque(std::uint8_t* pixels, std::size_t stride, int rows);

}  // namespace platform::real
