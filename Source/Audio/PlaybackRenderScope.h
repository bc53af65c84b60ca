#pragma once

/** Marks the blocks the device path renders as blocks to be played.

    While the transport is stopped, the render worker keeps the block at the cursor ready,
    and the first callback after play outputs it at once. Such a block must sound as
    playback does (automation curves applied), not as a stopped strip does (raw values),
    or every start would play one block at the level where the previous run stopped. The
    worker holds this scope around its graph calls; strips read it with isActive.

    Render thread: the flag is per thread, so no other thread's renders are affected.
*/
class PlaybackRenderScope
{
public:
    PlaybackRenderScope() noexcept;
    ~PlaybackRenderScope();

    /** True on a thread inside a scope. Lock-free, no allocation. */
    static bool isActive() noexcept;

    PlaybackRenderScope (const PlaybackRenderScope&) = delete;
    PlaybackRenderScope& operator= (const PlaybackRenderScope&) = delete;

private:
    bool previous;
};
