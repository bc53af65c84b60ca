#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <deque>
#include <vector>

/** The decoded frames ahead of the playhead, oldest first, at most `capacity` of them.

    Not locked: the backend guards it with its own lock. */
class VideoFrameBuffer
{
public:
    explicit VideoFrameBuffer (size_t capacity);

    /** Ignores a null image and a frame whose index equals the newest one's; drops the
        oldest frame when the buffer would exceed its capacity (its image goes to `dropped`
        when given, for reuse). */
    void pushFrame (int64_t frameIndex, juce::Image image, std::vector<juce::Image>* dropped = nullptr);
    /** The image of the newest frame with that index, else a null image. */
    juce::Image getExactFrame (int64_t frameIndex) const;
    /** The image of the newest frame whose index is at most `frameIndex`, else a null image. */
    juce::Image getLatestFrameUpTo (int64_t frameIndex) const;
    /** −1 when empty. */
    int64_t getFirstFrameIndex() const noexcept;
    /** −1 when empty. */
    int64_t getLastFrameIndex() const noexcept;
    size_t size() const noexcept { return frames.size(); }
    size_t getCapacity() const noexcept { return capacity; }
    /** Empties the buffer; the images go to `dropped` when given. */
    void clear (std::vector<juce::Image>* dropped = nullptr);
    /** The indices oldest first joined by "," (diagnostics). */
    juce::String getIndexList() const;

private:
    struct Frame
    {
        int64_t frameIndex = 0;
        juce::Image image;
    };

    size_t capacity;
    std::deque<Frame> frames;
};
