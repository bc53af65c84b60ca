#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Marks the blocks the device path renders as blocks to be played.

    While the transport is stopped, the render worker keeps the block at the cursor ready,
    and the first callback after play outputs it at once. Such a block must sound as
    playback does (automation curves applied), not as a stopped strip does (raw values),
    or every start would play one block at the level where the previous run stopped. The
    worker holds this scope around its graph calls; strips read it with isActive.

    The scope also carries the start of the block being rendered: a seek moves the
    transport while a block renders, and a source that read the transport's position would
    put the new position's audio into a block labelled with the old one.

    Render thread: the flag is per thread, so no other thread's renders are affected.
*/
class PlaybackRenderScope
{
public:
    /** A scope for the block that starts at blockStart. */
    explicit PlaybackRenderScope (juce::int64 blockStart) noexcept;
    ~PlaybackRenderScope();

    /** True on a thread inside a scope. Lock-free, no allocation. */
    static bool isActive() noexcept;

    /** The start of the block the innermost scope of this thread renders; empty outside a
        scope. Lock-free, no allocation. */
    static std::optional<juce::int64> getBlockStart() noexcept;

    PlaybackRenderScope (const PlaybackRenderScope&) = delete;
    PlaybackRenderScope& operator= (const PlaybackRenderScope&) = delete;

private:
    bool previous;
    juce::int64 previousStart;
};
