/*
 * Holds decoded frames in order of arrival, drops the oldest beyond the capacity and searches by
 * index from the newest end. Dropped images can go to a list of the caller's, from which the
 * FFmpeg backend takes images to decode into again. Nothing here locks; that backend makes its
 * calls under its own lock.
 */
#include "Video/VideoFrameBuffer.h"

VideoFrameBuffer::VideoFrameBuffer (size_t capacityToUse) : capacity (capacityToUse) {}

void VideoFrameBuffer::pushFrame (int64_t frameIndex, juce::Image image, std::vector<juce::Image>* dropped)
{
    // Only the newest entry is compared: after 7, 8 another 8 is ignored, but a 7 would be
    // appended.
    if (image.isNull() || (! frames.empty() && frames.back().frameIndex == frameIndex))
        return;
    frames.push_back ({frameIndex, std::move (image)});
    while (frames.size() > capacity)
    {
        if (dropped != nullptr)
            dropped->push_back (std::move (frames.front().image));
        frames.pop_front();
    }
}

void VideoFrameBuffer::clear (std::vector<juce::Image>* dropped)
{
    if (dropped != nullptr)
        for (auto& frame : frames)
            dropped->push_back (std::move (frame.image));
    frames.clear();
}

juce::Image VideoFrameBuffer::getExactFrame (int64_t frameIndex) const
{
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->frameIndex == frameIndex)
            return it->image;
    return {};
}

juce::Image VideoFrameBuffer::getLatestFrameUpTo (int64_t frameIndex) const
{
    // With 4, 5, 8 held, a request for 7 gives 5; this relies on indices arriving in ascending
    // order.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if (it->frameIndex <= frameIndex)
            return it->image;
    return {};
}

int64_t VideoFrameBuffer::getFirstFrameIndex() const noexcept
{
    return frames.empty() ? -1 : frames.front().frameIndex;
}

int64_t VideoFrameBuffer::getLastFrameIndex() const noexcept
{
    return frames.empty() ? -1 : frames.back().frameIndex;
}

juce::String VideoFrameBuffer::getIndexList() const
{
    juce::StringArray indices;
    for (const auto& frame : frames)
        indices.add (juce::String (frame.frameIndex));
    return indices.joinIntoString (",");
}
