#pragma once

// The video file decoder behind the video engine: open a file, tell its size, duration and
// nominal frame rate, decode BGRA frames from a position, make the exact still at a time.
// Files are untrusted: only local files of the common container formats are opened, and a
// picture larger than maxFrameSide on either side is refused before anything is allocated
// for it. One implementation per platform (VideoDecoder_ffmpeg.cpp on Linux).

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace platform
{
/** What a video file tells about its picture stream. */
struct VideoStreamInfo
{
    int width = 0;             ///< as shown, after the display rotation
    int height = 0;            ///< as shown, after the display rotation
    double frameRate = 0.0;    ///< nominal frames per second; 0 when the file tells none
    double durationSeconds = 0.0; ///< 0 when unknown
    int rotationDegrees = 0;   ///< 0, 90, 180 or 270, clockwise, applied to every frame
};

/** Sides above this are refused. */
constexpr int maxFrameSide = 8192;

/** Reads the stream's facts without opening a decoder; empty when the file is not a
    readable video of an accepted format (no picture stream but cover art included). Any
    thread. */
std::optional<VideoStreamInfo> probeVideoFile (const juce::File& file);

/** One open video file. Used by one thread at a time. */
class VideoDecoder
{
public:
    enum class Threading
    {
        frames, ///< frame threads: throughput for continuous decoding
        slices, ///< slice threads: latency for single stills
    };

    /** Opens the first picture stream that is not cover art, with a decoder; null when the
        file cannot be used. shouldAbort, when set, is asked during blocking reads and
        between frames: true ends the current operation as a failure. */
    static std::unique_ptr<VideoDecoder> open (const juce::File& file, Threading threading,
                                               std::function<bool()> shouldAbort = {});

    virtual ~VideoDecoder() = default;

    virtual const VideoStreamInfo& getInfo() const noexcept = 0;

    /** Seeks back to the keyframe at or before the time and arranges that the next
        decodeNextFrame returns the frame covering the time (earlier frames are decoded
        but not converted). Seconds count from the stream's first frame. */
    virtual bool seekTo (double seconds) = 0;

    /** Without seeking: the frames that end at or before the time are decoded but not
        converted, so that the next decodeNextFrame returns the frame covering it (or a
        later one when the stream is already past it). */
    virtual void skipUntil (double seconds) = 0;

    struct Frame
    {
        double seconds = 0.0; ///< presentation time from the stream's first frame
        juce::Image image;    ///< ARGB, rotated; null when the frame could not be converted
    };

    /** The next frame in presentation order, converted and scaled down to fit within the
        limits (0: no limit; never scaled up); empty at the end of the stream, on a
        decoding failure or when aborted. A `reuse` image of the frame's size that nobody
        else holds is converted into instead of a new one: fresh large images cost page
        faults that made decoding several times slower while frames are kept. */
    virtual std::optional<Frame> decodeNextFrame (int maxWidth = 0, int maxHeight = 0, juce::Image reuse = {}) = 0;

    /** The frame covering the time, or a null image when there is none. */
    virtual juce::Image decodeFrameAt (double seconds, int maxWidth = 0, int maxHeight = 0) = 0;
};
} // namespace platform
