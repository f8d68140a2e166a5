/*
 * Decodes one picture of a video file into an upright RGBA image. decodeStillFrame() seeks to a
 * key frame before the wanted time, decodes forward to it and passes the frame to toImage(), which
 * crops, scales and turns it. copyImageAtTime() does this on the calling thread, while
 * generateImageAtTime() queues it for a single worker thread and posts the completion to the run
 * loop. A failure at any checked step gives a null image.
 */
#include "FfmpegStillFrames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::real {

namespace {
// FFmpeg's free functions take the address of a pointer in order to null it; here that is the
// deleter's own copy.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// Quarter turns clockwise that make the picture upright.
int quarterTurns(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const int32_t*>(
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix)
        return 0;
    const double degrees = -av_display_rotation_get(matrix);  // counter-clockwise → clockwise
    if (std::isnan(degrees))
        return 0;
    // The remainder keeps its sign in C++, so negative turns are lifted into 0 to 3: a reported 90
    // degrees counter-clockwise becomes -1 and then 3 clockwise turns.
    const int turns = static_cast<int>(std::lround(degrees / 90.0)) % 4;
    return turns < 0 ? turns + 4 : turns;
}

int swsColorspace(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709:
            return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M:
            return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE240M:
            return SWS_CS_SMPTE240M;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL:
            return SWS_CS_BT2020;
        default:
            // Untagged: HD pictures are BT.709 by convention, smaller ones BT.601.
            return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// An upright picture passes through without a copy.
std::vector<std::uint8_t> rotate(std::vector<std::uint8_t> rgba, int w, int h, int turns, int& outW,
                                 int& outH) {
    if (turns == 0) {
        outW = w;
        outH = h;
        return rgba;
    }
    // Quarter turns swap the sides. With w = 3, h = 2 and one turn, the output is 2 by 3 and the
    // pixel at (0, 0) lands at (1, 0), the top right corner.
    outW = (turns % 2) ? h : w;
    outH = (turns % 2) ? w : h;
    std::vector<std::uint8_t> out(rgba.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int nx = x, ny = y;
            switch (turns) {
                case 1:
                    nx = h - 1 - y;
                    ny = x;
                    break;
                case 2:
                    nx = w - 1 - x;
                    ny = h - 1 - y;
                    break;
                case 3:
                    nx = y;
                    ny = w - 1 - x;
                    break;
                default:
                    break;
            }
            std::memcpy(&out[(static_cast<std::size_t>(ny) * outW + nx) * 4],
                        &rgba[(static_cast<std::size_t>(y) * w + x) * 4], 4);
        }
    }
    return out;
}

// Crops the frame to the part a fill shows, given as fractions of the picture
// shown (turned, when it is turned); returns the size to scale to before turning.
bool cropToFill(AVFrame& frame, const StillFrameFill& fill, int turns, int& scaledW, int& scaledH) {
    // The rectangle is in units of presentationSize; dividing by that size gives fractions that
    // hold for whatever resolution the frame was decoded at.
    const auto crop = resizeCropRect(fill.presentationSize, fill.size.width, fill.size.height);
    if (!crop)
        return false;
    const double fx = crop->x / fill.presentationSize.width;
    const double fy = crop->y / fill.presentationSize.height;
    const double fw = crop->width / fill.presentationSize.width;
    const double fh = crop->height / fill.presentationSize.height;
    // The same part of the unturned frame.
    double ux = fx, uy = fy, uw = fw, uh = fh;
    switch (turns) {
        // Undoes the turn for the rectangle. Shown columns 0.1 to 0.6 of a picture turned once
        // come from rows 0.4 to 0.9 of the stored frame: uy = 1 - 0.1 - 0.5 = 0.4 and uh = 0.5.
        case 1:
            ux = fy, uw = fh, uy = 1 - fx - fw, uh = fw;
            break;
        case 2:
            ux = 1 - fx - fw, uy = 1 - fy - fh;
            break;
        case 3:
            ux = 1 - fy - fh, uw = fh, uy = fx, uh = fw;
            break;
        default:
            break;
    }
    auto part = [](double start, double length, int whole, std::size_t& before,
                   std::size_t& after) {
        // Turns fractions into pixels to cut from both ends. For 1920 pixels, start 0.25 and
        // length 0.5 give first 480, count 960 and 480 cut after. The clamps keep at least one
        // pixel and stay inside the frame after rounding.
        const int first = std::clamp(static_cast<int>(std::lround(start * whole)), 0, whole - 1);
        const int count =
            std::clamp(static_cast<int>(std::lround(length * whole)), 1, whole - first);
        before = static_cast<std::size_t>(first);
        after = static_cast<std::size_t>(whole - first - count);
    };
    part(ux, uw, frame.width, frame.crop_left, frame.crop_right);
    part(uy, uh, frame.height, frame.crop_top, frame.crop_bottom);
    // Moves the frame's data pointers without copying pixels. The flag asks for the exact left
    // edge, which would otherwise be rounded to suit alignment.
    if (av_frame_apply_cropping(&frame, AV_FRAME_CROP_UNALIGNED) < 0)
        return false;
    const int w = std::max(1, static_cast<int>(std::lround(fill.size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(fill.size.height)));
    // The fill's size is for the upright picture but scaling happens before turning: a fill of 300
    // by 200 with one quarter turn is scaled to 200 by 300.
    scaledW = (turns % 2) ? h : w;
    scaledH = (turns % 2) ? w : h;
    return true;
}

std::shared_ptr<Image> toImage(AVFrame& frame, AVRational sar, int turns,
                               const std::optional<StillFrameFill>& fill) {
    // Applies cropping still recorded in the frame, so that width and height are those of the
    // visible picture and the crop fields are free for cropToFill().
    av_frame_apply_cropping(&frame, 0);
    if (frame.width <= 0 || frame.height <= 0)
        return nullptr;
    // Untagged frames are judged by their whole height, not by a fill's part.
    const int* coeffs = sws_getCoefficients(swsColorspace(frame));
    // Square pixels: widen (or narrow) to the display aspect.
    int outW = frame.width;
    int outH = frame.height;
    // 720 stored pixels with a 16:15 aspect become 768. An unknown aspect, 0, leaves the width
    // alone. With a fill, cropToFill() replaces both sizes.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        outW = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(frame.width) * sar.num / sar.den)));
    if (fill && !cropToFill(frame, *fill, turns, outW, outH))
        return nullptr;
    const int w = frame.width;
    const int h = frame.height;
    std::unique_ptr<SwsContext, SwsFree> sws(sws_getContext(
        w, h, static_cast<AVPixelFormat>(frame.format), outW, outH, AV_PIX_FMT_RGBA,
        SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
    if (!sws)
        return nullptr;
    // Video usually leaves headroom at both ends of the sample range; JPEG range uses all of it.
    // Telling the scaler the wrong one gives washed out or crushed tones. The RGBA side is always
    // full range.
    const bool fullRange = frame.color_range == AVCOL_RANGE_JPEG;
    sws_setColorspaceDetails(sws.get(), coeffs, fullRange ? 1 : 0,
                             sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
    // Rows are packed without padding, which rotate() relies on when it computes pixel offsets.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(outW) * outH * 4);
    uint8_t* dst[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {outW * 4, 0, 0, 0};
    sws_scale(sws.get(), frame.data, frame.linesize, 0, h, dst, dstStride);
    int finalW = 0, finalH = 0;
    auto pixels = rotate(std::move(rgba), outW, outH, turns, finalW, finalH);
    return Image::make(finalW, finalH, std::move(pixels));
}
}  // namespace

std::shared_ptr<Image> decodeStillFrame(const std::string& path, Seconds time,
                                        StillFrameOptions options) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    // Ownership starts after the open succeeded, since avformat_open_input() frees the context
    // itself when it fails.
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return nullptr;
    AVStream* stream = format->streams[index];
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return nullptr;
    // Two threads decode one frame near a key frame fastest.
    decoder->thread_count = 2;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;

    const AVRational tb = stream->time_base;
    // Streams need not begin at 0, while the caller's time counts from the first picture. With a
    // start of 0.5 s, a time of 2 and a time base of 1/512, the target is 2.5 s, or timestamp
    // 1280. Negative and non-finite times ask for the start.
    const double start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(tb) : 0;
    const double target = start + std::max(0.0, std::isfinite(time) ? time : 0.0);
    const auto targetTs = static_cast<int64_t>(std::floor(target / av_q2d(tb)));
    // Decoding can begin only at a key frame, so the seek goes to one at or before the target and
    // the loop below decodes the rest of the way.
    if (target > start)
        av_seek_frame(format.get(), index, targetTs, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    FramePtr kept(av_frame_alloc());
    bool haveKept = false;
    bool done = false;
    auto take = [&]() {
        // Every decoded frame replaces the kept one; stop at the target time.
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // The target of a move has to be empty, or the buffers it held would leak.
            av_frame_unref(kept.get());
            av_frame_move_ref(kept.get(), frame.get());
            haveKept = true;
            const int64_t pts = kept->best_effort_timestamp;
            // A frame without a timestamp cannot be compared with the target, so it ends the
            // search too.
            if (pts == AV_NOPTS_VALUE || pts >= targetTs) {
                done = true;
                return;
            }
        }
    };
    while (!done && av_read_frame(format.get(), packet.get()) >= 0) {
        // One packet may yield no frame or several, so take() empties the decoder after each
        // accepted packet.
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            take();
        av_packet_unref(packet.get());
    }
    if (!done) {
        // The end of the file: drain the decoder and keep the last frame.
        avcodec_send_packet(decoder.get(), nullptr);
        take();
    }
    if (!haveKept)
        return nullptr;
    // The frame's own pixel aspect wins; the container's is used when the frame has none.
    AVRational sar = kept->sample_aspect_ratio.num ? kept->sample_aspect_ratio
                                                   : stream->codecpar->sample_aspect_ratio;
    return toImage(*kept, sar, options.appliesPreferredTrackTransform ? quarterTurns(stream) : 0,
                   options.fill);
}

// The thread may enter work() at once, so the mutex, the condition and the queue must be
// constructed before worker_, which means declared above it.
FfmpegStillFrames::FfmpegStillFrames(RunLoop& runLoop)
    : runLoop_(runLoop), worker_([this] { work(); }) {}

// Queued jobs are dropped and their completions are not called. A job already running is waited
// for and still posts to the run loop, which therefore has to outlive this object.
FfmpegStillFrames::~FfmpegStillFrames() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

std::shared_ptr<Image> FfmpegStillFrames::copyImageAtTime(const std::string& path, Seconds time,
                                                          StillFrameOptions options) {
    return decodeStillFrame(path, time, options);
}

void FfmpegStillFrames::generateImageAtTime(const std::string& path, Seconds time,
                                            StillFrameOptions options, Completion completion) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back([this, path, time, options, completion = std::move(completion)] {
            auto image = decodeStillFrame(path, time, options);
            // The decoder's and the scaler's buffers are freed by now: give
            // their pages back rather than keep them for the next picture.
            malloc_trim(0);
            // The closure holds the completion and the image but not this object, so it can still
            // run after the destructor.
            runLoop_.post([completion, image] {
                if (completion)
                    completion(image);
            });
        });
    }
    wake_.notify_one();
}

// Runs jobs one at a time in the order they were queued. Each runs outside the lock, so new
// requests can be queued while a picture is being decoded.
void FfmpegStillFrames::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace platform::real
