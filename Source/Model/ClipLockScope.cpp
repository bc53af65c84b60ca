/*
 * Keeps a per-thread list of the tracks being written and uses it to refuse a nested write. A
 * scope checks the list, takes the lock if its mode asks for it, then records the track; its
 * destructor undoes the last two steps.
 */
#include "Model/ClipLockScope.h"

#include "Model/AudioTrack.h"

#include <array>

namespace
{
// The tracks this thread writes. An edit writes one or two at a time; a fixed array keeps
// the check free of allocation. Past its size writes still work, unchecked.
constexpr size_t kMaxWrittenTracks = 16;
// Entries are compared by address and never dereferenced here.
thread_local std::array<const AudioTrack*, kMaxWrittenTracks> writtenTracks {};
thread_local size_t writtenTrackCount = 0;

bool isWrittenOnThisThread (const AudioTrack& track) noexcept
{
    for (size_t i = 0; i < writtenTrackCount; ++i)
        if (writtenTracks[i] == &track)
            return true;
    return false;
}
} // namespace

ClipLockScope::ClipLockScope (const AudioTrack& trackToWrite, Mode modeToUse) : track (trackToWrite), mode (modeToUse)
{
    // The check must precede enter(), which would spin for ever on a lock this thread already
    // holds.
    if (! expectNotWritten (track))
        return;

    if (mode == Mode::lock)
        track.getClipsLock().enter();
    if (writtenTrackCount < kMaxWrittenTracks)
        writtenTracks[writtenTrackCount++] = &track;
    isEntered = true;
}

ClipLockScope::~ClipLockScope()
{
    if (! isEntered)
        return;

    // The last entry fills the gap, so the list keeps no order. A track left unrecorded because
    // the array was full is not found, and the count stays unchanged.
    for (size_t i = writtenTrackCount; i-- > 0;)
    {
        if (writtenTracks[i] == &track)
        {
            writtenTracks[i] = writtenTracks[writtenTrackCount - 1];
            --writtenTrackCount;
            break;
        }
    }

    if (mode == Mode::lock)
        track.getClipsLock().exit();
}

bool ClipLockScope::isHeldOnThisThread (const AudioTrack& track) noexcept
{
    return isWrittenOnThisThread (track);
}

bool ClipLockScope::expectNotWritten (const AudioTrack& track)
{
    if (! isWrittenOnThisThread (track))
        return true;

    juce::Logger::writeToLog ("[ClipLockScope] clip write re-entered on track " + track.getId()
                              + "; the operation did nothing");
    jassertfalse;
    return false;
}
