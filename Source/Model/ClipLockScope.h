#pragma once

#include <juce_core/juce_core.h>

class AudioTrack;

/** Marks an audio track as being written by this thread and, in the locking form, holds
    its clip lock for the write.

    The clip lock is a spin lock that is not re-entrant: taking it twice on one thread spins
    for ever, and a track operation that commits while this thread still writes the same
    track (from inside AudioTrack::writeClips, or with the lock held) would spin or lose one
    of the two writes. So every writer of a track's clips goes through a scope, and a second
    scope on a track that this thread is already writing takes nothing: it logs
    "[ClipLockScope] clip write re-entered on track <id>; the operation did nothing" (and
    asserts in debug builds), entered() is false, and the caller gives up without changing
    anything and reports failure.

    Message thread (or any thread that edits clips); never the render worker, which only
    tries the lock. No allocation: the registry is a small per-thread array.
*/
class ClipLockScope
{
public:
    enum class Mode
    {
        lock,       ///< take the clip lock for the scope's life (the swap of a commit)
        markWriting ///< take no lock: the track's clips are being prepared for a commit
    };

    explicit ClipLockScope (const AudioTrack& track, Mode mode = Mode::lock);
    ~ClipLockScope();

    /** False when the scope caught a re-entry: it holds and marks nothing. */
    bool entered() const noexcept { return isEntered; }

    /** True while a scope on this thread writes the track. */
    static bool isHeldOnThisThread (const AudioTrack& track) noexcept;

    /** For a writer that checks before it starts: true when this thread does not write the
        track; otherwise logs and asserts as a refused scope does, and returns false. */
    static bool expectNotWritten (const AudioTrack& track);

private:
    const AudioTrack& track;
    Mode mode;
    bool isEntered = false;

    JUCE_DECLARE_NON_COPYABLE (ClipLockScope)
};
