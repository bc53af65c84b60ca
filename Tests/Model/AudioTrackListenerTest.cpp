/*
 * Checks that a track's change notification reaches its registered listeners, using a listener
 * that counts calls and can run a callback inside one, and that a new track starts empty with its
 * clips lock free.
 */
#include "Model/AudioTrack.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
struct RecordingListener : AudioTrack::Listener
{
    int calls = 0;
    AudioTrack* lastTrack = nullptr;
    std::function<void (AudioTrack&)> onChange;

    void clipsChanged (AudioTrack& track) override
    {
        ++calls;
        lastTrack = &track;
        // Calling an empty std::function throws, so tests that only count calls can leave onChange
        // unset.
        if (onChange)
            onChange (track);
    }
};
} // namespace

TEST (AudioTrackListeners, NewTrackIsEmptyAndUnlocked)
{
    AudioTrack track ("Audio");

    EXPECT_EQ (track.getType(), TrackType::Audio);
    EXPECT_TRUE (track.isAudioTrack());
    EXPECT_TRUE (track.getClips().empty());
    EXPECT_TRUE (track.getCrossfades().empty());

    // The render worker only ever tries the lock, so a fresh track must grant it.
    ASSERT_TRUE (track.getClipsLock().tryEnter());
    // Reached only if tryEnter succeeded, because ASSERT_TRUE leaves the test on failure, so the
    // exit always has a matching enter.
    track.getClipsLock().exit();
}

TEST (AudioTrackListeners, NotifyCallsEveryListenerWithTheTrack)
{
    AudioTrack track ("Audio");
    RecordingListener first;
    RecordingListener second;
    track.addListener (&first);
    track.addListener (&second);
    track.addListener (&first); // added once only

    track.notifyClipsChanged();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    EXPECT_EQ (first.lastTrack, &track);

    track.removeListener (&second);
    track.notifyClipsChanged();
    EXPECT_EQ (first.calls, 2);
    EXPECT_EQ (second.calls, 1);
}

TEST (AudioTrackListeners, AListenerMayRemoveItselfDuringTheCall)
{
    AudioTrack track ("Audio");
    RecordingListener leaving;
    RecordingListener staying;
    leaving.onChange = [&] (AudioTrack& t) { t.removeListener (&leaving); };
    // Registered ahead of staying, so a removal that made the loop skip the next listener would
    // show as staying.calls == 0.
    track.addListener (&leaving);
    track.addListener (&staying);

    track.notifyClipsChanged();
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (staying.calls, 1);

    track.notifyClipsChanged();
    EXPECT_EQ (leaving.calls, 1);
    EXPECT_EQ (staying.calls, 2);
}
