#include "Video/VideoBackend_FFmpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::unique_ptr<VideoBackend> createVideoBackend()
{
    return std::make_unique<VideoBackend_FFmpeg>();
}

VideoBackend_FFmpeg::VideoBackend_FFmpeg() : juce::Thread ("VideoReader") {}

VideoBackend_FFmpeg::~VideoBackend_FFmpeg()
{
    stopReader();
    const juce::ScopedLock sl (lock);
    decoder.reset();
}

void VideoBackend_FFmpeg::stopReader()
{
    {
        const juce::ScopedLock sl (lock);
        playing = false;
    }
    // The decoder checks the exit flag between frames and inside blocking reads, so the
    // thread always ends by itself; it is never killed mid-decode.
    abortRequested.store (true);
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
    abortRequested.store (false);
}

void VideoBackend_FFmpeg::loadFile (const juce::File& file)
{
    stopReader();
    auto opened = platform::VideoDecoder::open (file, platform::VideoDecoder::Threading::frames,
                                                [this] { return abortRequested.load(); });
    const juce::ScopedLock sl (lock);
    ready = false;
    buffer.clear();
    currentImage = {};
    nominalFrameRate = 0.0;
    decoder = std::move (opened);
    if (decoder == nullptr)
        return;
    nominalFrameRate = decoder->getInfo().frameRate;
    ready = true;
    restartPending = true;
    primePending = true;
    primed = false;
    primedFrames = 0;
    const juce::ScopedUnlock unlocked (lock);
    startThread();
}

void VideoBackend_FFmpeg::setPlayheadSeconds (double seconds)
{
    const juce::ScopedLock sl (lock);
    setPlayheadFrame (frameIndexForSeconds (seconds, frameRate.load(), nominalFrameRate));
}

void VideoBackend_FFmpeg::setPlayheadFrame (int64_t sourceFrame)
{
    const juce::ScopedLock sl (lock);
    playheadFrame = sourceFrame;
    // While stopped nothing decodes: the reader starts here at the next play, and the frame
    // of an earlier play is not shown again in the meantime.
    if (! playing)
    {
        restartPending = true;
        currentImage = {};
    }
}

void VideoBackend_FFmpeg::setFrameRate (double framesPerSecond)
{
    frameRate.store (framesPerSecond);
}

double VideoBackend_FFmpeg::getPlayheadSeconds() const
{
    const juce::ScopedLock sl (lock);
    return secondsForFrameIndex (playheadFrame, frameRate.load(), nominalFrameRate);
}

void VideoBackend_FFmpeg::play()
{
    {
        const juce::ScopedLock sl (lock);
        if (! ready)
            return;
        playing = true;
    }
    // The reader may be readying the decoder or waiting after that.
    if (isThreadRunning())
        notify();
    else
        startThread();
}

void VideoBackend_FFmpeg::stop()
{
    stopReader();
}

bool VideoBackend_FFmpeg::isReady() const
{
    const juce::ScopedLock sl (lock);
    return ready;
}

bool VideoBackend_FFmpeg::isPlaying() const
{
    const juce::ScopedLock sl (lock);
    return playing;
}

juce::Image VideoBackend_FFmpeg::getCurrentFrameImage()
{
    const juce::ScopedLock sl (lock);
    if (frameRate.load() <= 0.0)
        return currentImage;
    if (auto exact = buffer.getExactFrame (playheadFrame); exact.isValid())
        currentImage = exact;
    else if (! restartPending)
        // Not decoded yet, or the file has no frame with this number: the newest frame before
        // it. A frame that arrives just after its own ticks (the reader catching up after a
        // start) moves the picture on instead of leaving it frames behind.
        if (auto earlier = buffer.getLatestFrameUpTo (playheadFrame); earlier.isValid())
            currentImage = earlier;
    return currentImage;
}

int64_t VideoBackend_FFmpeg::getLastFrameIndex() const
{
    const juce::ScopedLock sl (lock);
    return buffer.getLastFrameIndex();
}

double VideoBackend_FFmpeg::getNominalFrameRate() const
{
    const juce::ScopedLock sl (lock);
    return nominalFrameRate;
}

void VideoBackend_FFmpeg::setMaxFrameSize (int width, int height)
{
    const juce::ScopedLock sl (lock);
    maxWidth = std::max (0, width);
    maxHeight = std::max (0, height);
}

juce::String VideoBackend_FFmpeg::getBufferedIndexList() const
{
    const juce::ScopedLock sl (lock);
    return buffer.getIndexList();
}

int VideoBackend_FFmpeg::getRestartCount() const
{
    const juce::ScopedLock sl (lock);
    return restartCount;
}

bool VideoBackend_FFmpeg::isPrimed() const
{
    const juce::ScopedLock sl (lock);
    return primed;
}

int VideoBackend_FFmpeg::getPrimedFrameCount() const
{
    const juce::ScopedLock sl (lock);
    return primedFrames;
}

//==============================================================================
void VideoBackend_FFmpeg::resetReader (int64_t frame)
{
    double seconds = 0.0;
    {
        const juce::ScopedLock sl (lock);
        readerStartFrame = frame;
        restartPending = false;
        ++restartCount;
        buffer.clear (&spareImages);
        trimSpareImages();
        // Quantised as the reader's start always was, to 1/600 s.
        seconds = std::round (secondsForFrameIndex (frame, frameRate.load(), nominalFrameRate) * 600.0) / 600.0;
    }
    decoder->seekTo (seconds);
}

void VideoBackend_FFmpeg::skipReader (int64_t frame)
{
    double seconds = 0.0;
    {
        const juce::ScopedLock sl (lock);
        readerStartFrame = frame;
        seconds = secondsForFrameIndex (frame, frameRate.load(), nominalFrameRate);
    }
    decoder->skipUntil (seconds);
}

void VideoBackend_FFmpeg::trimSpareImages()
{
    // Only images nobody else shows any more can be written into again.
    spareImages.erase (std::remove_if (spareImages.begin(), spareImages.end(),
                                       [] (const juce::Image& image) { return image.isNull() || image.getReferenceCount() > 1; }),
                       spareImages.end());
    if (spareImages.size() > maxSpareImages)
        spareImages.resize (maxSpareImages);
}

bool VideoBackend_FFmpeg::decodeNextFrame()
{
    int width = 0, height = 0;
    juce::Image reuse;
    {
        const juce::ScopedLock sl (lock);
        width = maxWidth;
        height = maxHeight;
        trimSpareImages();
        if (! spareImages.empty())
        {
            reuse = std::move (spareImages.back());
            spareImages.pop_back();
        }
    }
    auto decoded = decoder->decodeNextFrame (width, height, std::move (reuse));
    if (! decoded)
        return false;

    const juce::ScopedLock sl (lock);
    const double rate = frameRate.load();
    buffer.pushFrame (rate > 0.0 ? frameIndexForSeconds (decoded->seconds, rate, nominalFrameRate) : 0, decoded->image,
                      &spareImages);
    if (currentImage.isNull() && decoded->image.isValid())
        currentImage = decoded->image;
    return true;
}

void VideoBackend_FFmpeg::primeReader()
{
    int width = 0, height = 0;
    {
        const juce::ScopedLock sl (lock);
        if (! primePending || decoder == nullptr)
            return;
        primePending = false;
        width = maxWidth;
        height = maxHeight;
    }
    // Fresh images for every frame, so that a play finds the memory of several.
    std::vector<juce::Image> images;
    bool cut = false; // a stop, a play or another load came first
    for (int i = 0; i < primeFrames; ++i)
    {
        if (threadShouldExit())
        {
            cut = true;
            break;
        }
        {
            const juce::ScopedLock sl (lock);
            if (playing)
            {
                cut = true;
                break;
            }
        }
        auto decoded = decoder->decodeNextFrame (width, height);
        if (! decoded)
        {
            // A stop aborts the decoding under way; otherwise the file ends here.
            cut = threadShouldExit();
            break;
        }
        images.push_back (std::move (decoded->image));
    }
    const juce::ScopedLock sl (lock);
    primedFrames = (int) images.size();
    for (auto& image : images)
        if (image.isValid())
            spareImages.push_back (std::move (image));
    trimSpareImages();
    // Done only when it ran to its end: a cut readying says so.
    primed = ! cut;
}

void VideoBackend_FFmpeg::run()
{
    primeReader();
    while (! threadShouldExit())
    {
        int burst = 1;
        std::optional<int64_t> restartAt, skipTo;
        {
            const juce::ScopedLock sl (lock);
            if (! ready || decoder == nullptr)
            {
                const juce::ScopedUnlock unlocked (lock);
                wait (10);
                continue;
            }
            if (! playing)
            {
                // Started by a load: nothing decodes until the play, which wakes the reader.
                const juce::ScopedUnlock unlocked (lock);
                wait (-1);
                continue;
            }
            if (restartPending)
                restartAt = playheadFrame;
            if (frameRate.load() > 0.0)
            {
                const int64_t target = playheadFrame;
                const int64_t first = buffer.getFirstFrameIndex();
                const int64_t last = buffer.getLastFrameIndex();
                const size_t count = buffer.size();
                if ((count == 0 && std::abs (target - readerStartFrame) > 2)
                    || (count > 0 && (last + 2 < target || target < first - 2)))
                {
                    // A playhead that ran ahead of the reader by less than two seconds is
                    // reached by decoding on without converting: a seek back to the
                    // keyframe before it would land behind the playhead again.
                    const int64_t reached = count > 0 ? last : readerStartFrame;
                    const auto forwardLimit = (int64_t) std::ceil (2.0 * frameRate.load());
                    if (! restartAt && target > reached && target - reached <= forwardLimit)
                        skipTo = target;
                    else
                        restartAt = target;
                }
                const int64_t lookAhead = playing ? 10 : 5;
                if (! restartAt && count >= buffer.getCapacity() && last >= target + lookAhead)
                {
                    const juce::ScopedUnlock unlocked (lock);
                    wait (5);
                    continue;
                }
                // A restart empties the buffer, and a filling burst stops at the capacity:
                // decoding on past it dropped the oldest frames, the restart position among
                // them, which restarted the reader there again, and again.
                const size_t held = restartAt ? 0 : count;
                const size_t room = buffer.getCapacity() - std::min (held, buffer.getCapacity());
                burst = room > 0 ? (int) std::min<size_t> (10, room) : 4;
            }
        }

        if (restartAt)
            resetReader (*restartAt);
        else if (skipTo)
            skipReader (*skipTo);
        for (int i = 0; i < burst && ! threadShouldExit(); ++i)
        {
            if (! decodeNextFrame())
            {
                wait (2);
                break;
            }
        }
    }
}
