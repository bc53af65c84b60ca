#include "Editing/ClipLockScope.h"

#include "Editing/TrackActionImpact.h"
#include "Model/AudioTrack.h"

#include <array>

namespace
{
// The locks this thread holds through scopes. Edits hold one or two at a time; a fixed
// array keeps the check free of allocation.
constexpr size_t kMaxHeldClipLocks = 16;
thread_local std::array<const juce::SpinLock*, kMaxHeldClipLocks> heldClipLocks {};
thread_local size_t heldClipLockCount = 0;

bool isHeldByScopeOnThisThread (const juce::SpinLock& lock) noexcept
{
    for (size_t i = 0; i < heldClipLockCount; ++i)
        if (heldClipLocks[i] == &lock)
            return true;
    return false;
}
} // namespace

ClipLockScope::ClipLockScope (const AudioTrack& track) : lock (track.getClipsLock())
{
    if (isHeldByScopeOnThisThread (lock))
    {
        // The outer scope still guards the write; only the second enter is skipped.
        juce::Logger::writeToLog ("[ClipLockScope] clip lock re-entered on track " + track.getId());
        jassertfalse;
        return;
    }

    lock.enter();
    if (heldClipLockCount < kMaxHeldClipLocks)
        heldClipLocks[heldClipLockCount++] = &lock;
    owns = true;
}

ClipLockScope::~ClipLockScope()
{
    if (! owns)
        return;

    for (size_t i = heldClipLockCount; i-- > 0;)
    {
        if (heldClipLocks[i] == &lock)
        {
            heldClipLocks[i] = heldClipLocks[heldClipLockCount - 1];
            --heldClipLockCount;
            break;
        }
    }
    lock.exit();
}

bool ClipLockScope::isHeldOnThisThread (const AudioTrack& track) noexcept
{
    return isHeldByScopeOnThisThread (track.getClipsLock());
}

bool ClipLockScope::expectClipLockFree (const AudioTrack& track)
{
    if (! isHeldOnThisThread (track))
        return true;
    juce::Logger::writeToLog ("[ClipLockScope] a track operation or notification was reached with the clip lock "
                              "held on track " + track.getId());
    jassertfalse;
    return false;
}

bool writeClipsThenNotify (AudioTrack& track, const std::function<void()>& write)
{
    // The states are compared outside the lock, so the render worker is kept out only for
    // the write itself.
    const bool changed = TrackActionImpact::applyAndDetectTrackChange (track,
                                                                       [&]
                                                                       {
                                                                           const ClipLockScope lock (track);
                                                                           write();
                                                                       });
    if (changed && ClipLockScope::expectClipLockFree (track))
        track.notifyClipsChanged();
    return changed;
}
