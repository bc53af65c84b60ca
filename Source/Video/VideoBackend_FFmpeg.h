#pragma once

#include "Platform/VideoDecoder.h"
#include "Video/VideoBackend.h"
#include "Video/VideoFrameBuffer.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The backend on the platform decoder. A reader thread, "VideoReader", runs from a load or
    a play to the next stop: it restarts decoding at the requested frame when that leaves
    the buffered window by more than two frames, and keeps 10 frames ahead while playing
    (5 otherwise) in a buffer of 20; a playhead that ran less than two seconds ahead is
    reached by decoding on instead (a seek would land behind it again). No frame is decoded
    on the caller's thread: a position set while stopped is where the reader starts at the
    next play.

    After a load, the reader first decodes the file's opening frames and drops them, then
    waits for the play: the memory that the decoder's threads and the conversion take is
    then there when the first play asks for its picture (thousands of fresh pages, tens of
    microseconds each on a virtual machine). A play stops that at once.

    Interface calls: message thread. The lock guards everything but the decoder, which
    only the reader thread uses while it runs, and the frame rate, an atomic. */
class VideoBackend_FFmpeg : public VideoBackend, private juce::Thread
{
public:
    VideoBackend_FFmpeg();
    ~VideoBackend_FFmpeg() override;

    void loadFile (const juce::File& file) override;
    void setPlayheadSeconds (double seconds) override;
    void setFrameRate (double framesPerSecond) override;
    double getPlayheadSeconds() const override;
    void play() override;
    void stop() override;
    bool isReady() const override;
    bool isPlaying() const override;
    juce::Image getCurrentFrameImage() override;
    int64_t getLastFrameIndex() const override;
    double getNominalFrameRate() const override;
    void setPlayheadFrame (int64_t sourceFrame) override;
    void setMaxFrameSize (int width, int height) override;

    //==============================================================================
    /** The buffered indices oldest first (diagnostics and tests). */
    juce::String getBufferedIndexList() const;
    /** How often the reader restarted decoding (tests). */
    int getRestartCount() const;
    /** Whether the reader has readied the loaded file's decoder: it decoded the opening
        frames to their end, uncut by a stop, a play or another load (tests and benchmarks). */
    bool isPrimed() const;
    /** How many opening frames the readying of the loaded file has decoded (tests). */
    int getPrimedFrameCount() const;

private:
    //==============================================================================
    void run() override;
    /** Reader thread: seeks the decoder to the requested frame and empties the buffer. */
    void resetReader (int64_t frame);
    /** Reader thread: decodes on to the frame without seeking. */
    void skipReader (int64_t frame);
    /** Reader thread: decodes one frame into the buffer; false at the end or on failure. */
    bool decodeNextFrame();
    /** Reader thread, after a load: decodes the opening frames and keeps their images only
        as spares, unless a play comes first. */
    void primeReader();
    void stopReader();
    /** Keeps the spare images that only this backend still holds, at most maxSpareImages. */
    void trimSpareImages();

    static constexpr size_t maxSpareImages = 4;
    /** Enough for a 1080p H.264 decoder's reference frames and the first frames a play holds. */
    static constexpr int primeFrames = 8;

    juce::CriticalSection lock;
    std::unique_ptr<platform::VideoDecoder> decoder;
    VideoFrameBuffer buffer {20};
    juce::Image currentImage;
    std::vector<juce::Image> spareImages; // dropped frames to convert into again
    int64_t playheadFrame = 0;
    std::atomic<double> frameRate {0.0};
    std::atomic<bool> abortRequested {false};
    double nominalFrameRate = 0.0;
    int64_t readerStartFrame = 0;
    bool restartPending = true;
    bool primePending = false;
    bool primed = false;
    int primedFrames = 0;
    bool ready = false;
    bool playing = false;
    int maxWidth = 0;
    int maxHeight = 0;
    int restartCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VideoBackend_FFmpeg)
};
