#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

class VideoFile;

/** Makes single exact frames (stills) of one video file at a time.

    Used by one thread at a time: the worker of the still cache that owns it. */
class VideoThumbnailProvider
{
public:
    virtual ~VideoThumbnailProvider() = default;

    /** Opens the file; isReady tells whether stills can be made from it. */
    virtual void setVideoFile (const VideoFile& videoFile) = 0;
    /** The frame covering the source time, turned as the file says; null on failure. */
    virtual juce::Image getFrameAtSeconds (double seconds) = 0;
    virtual bool isReady() const = 0;

    /** Stills are made no larger than this (0: full size), aspect kept. */
    virtual void setMaxStillSize (int width, int height) = 0;
};

/** The platform's provider. shouldAbort, when set, is asked while a file opens and a still
    decodes: true ends the work as a failure. */
std::unique_ptr<VideoThumbnailProvider> createVideoThumbnailProvider (std::function<bool()> shouldAbort = {});

/** Readies the calling thread, a still worker, for its first still: the memory that a
    1080p decode and its conversion take is provided once, so that the first still does not
    wait for fresh pages (tens of microseconds each on a virtual machine, some 550 of them).
    shouldStop, when set, is asked while it runs: true ends it early. */
void prepareStillWorkerThread (const std::function<bool()>& shouldStop = {});
