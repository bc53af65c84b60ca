#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class AudioTrack;

/** Holds an audio track's clip lock for a direct write to its clips by an editing action.

    The clip lock is a spin lock that is not re-entrant: taking it twice on one thread spins
    for ever. This scope remembers, per thread, which tracks it holds; a second scope on the
    same track is caught (a debug assertion and a log line) and does not take the lock, so
    the mistake shows instead of hanging the message thread. Actions also check that no scope
    is held while they call a track operation or notify listeners (expectClipLockFree).

    Message thread (or any thread that edits clips); never the render worker, which only
    tries the lock.
*/
class ClipLockScope
{
public:
    explicit ClipLockScope (const AudioTrack& track);
    ~ClipLockScope();

    /** False when the scope caught a re-entry and holds nothing. */
    bool ownsLock() const noexcept { return owns; }

    /** True while a ClipLockScope on this thread holds the track's lock. */
    static bool isHeldOnThisThread (const AudioTrack& track) noexcept;

    /** Asserts (in debug builds) and logs when this thread holds the track's lock through a
        scope: a track operation or a listener notification would then deadlock. Returns
        whether the lock is free of scopes on this thread. */
    static bool expectClipLockFree (const AudioTrack& track);

private:
    const juce::SpinLock& lock;
    bool owns = false;

    JUCE_DECLARE_NON_COPYABLE (ClipLockScope)
};

/** Runs a direct write to the track's clips under its clip lock and, when the write changed
    the track's clips or crossfades, tells the track's listeners after the lock is released
    (a clip's own setters notify nobody). Returns whether the track changed. Message thread. */
bool writeClipsThenNotify (AudioTrack& track, const std::function<void()>& write);
