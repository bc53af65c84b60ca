#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>

/** The decoder of the mounted video's picture: decodes ahead of the requested position
    while playing and hands out the frame of that position. Positions are source frames
    (frames of the file) at the rate given to setFrameRate, or source seconds.

    Message thread only, except where an implementation says otherwise. */
class VideoBackend
{
public:
    virtual ~VideoBackend() = default;

    /** Opens the file (stopping any decoding first); isReady tells whether it has a picture. */
    virtual void loadFile (const juce::File& file) = 0;
    /** The requested position in source seconds, turned into a source frame. */
    virtual void setPlayheadSeconds (double seconds) = 0;
    /** The project frame rate, which numbers the source frames. */
    virtual void setFrameRate (double framesPerSecond) = 0;
    virtual double getPlayheadSeconds() const = 0;
    /** Starts continuous decoding from the requested position (when ready). */
    virtual void play() = 0;
    /** Ends continuous decoding; returns once the decoding thread has ended. */
    virtual void stop() = 0;
    virtual bool isReady() const = 0;
    virtual bool isPlaying() const = 0;
    /** The decoded frame of the requested position when there is one, else the newest
        decoded frame before it, else the frame last handed out (null before the first). */
    virtual juce::Image getCurrentFrameImage() = 0;
    /** The newest decoded frame's index, −1 when none. */
    virtual int64_t getLastFrameIndex() const = 0;
    /** The file's own frame rate, 0 when unknown. */
    virtual double getNominalFrameRate() const = 0;

    //==============================================================================
    /** The requested position as a whole source frame: the exact form of setPlayheadSeconds. */
    virtual void setPlayheadFrame (int64_t sourceFrame) = 0;
    /** Frames are converted no larger than this (0: full size), aspect kept. */
    virtual void setMaxFrameSize (int width, int height) = 0;
};

/** The platform's backend. */
std::unique_ptr<VideoBackend> createVideoBackend();

/** The source frame that a decoded frame at these seconds shows, with the project rate and
    the file's own rate: the nearest frame when the two rates agree within 0.1 % (so that
    rounding in the time stamps never lands a frame one low), else the frame whose span
    holds the time; 0 when the project rate is 0 or less. */
int64_t frameIndexForSeconds (double seconds, double projectRate, double streamRate) noexcept;

/** Where source frame n starts, in seconds, by the same rule. */
double secondsForFrameIndex (int64_t frame, double projectRate, double streamRate) noexcept;
