#include "Model/AudioTrack.h"

AudioTrack::Listener::~Listener() = default;

AudioTrack::AudioTrack (const juce::String& trackName) : Track (trackName)
{
    setType (TrackType::Audio);
    setAudioTrack (true);
}

// The members go in reverse order: listeners, the index (which points into the
// crossfades), crossfades, clips; then the Track part.
AudioTrack::~AudioTrack() = default;

void AudioTrack::notifyClipsChanged()
{
    {
        // The spin lock is not recursive: callers release it before notifying.
        const juce::SpinLock::ScopedLockType lock (clipsLock);
        pruneInvalidCrossfadesLocked();
        rebuildCrossfadeIndexLocked();
    }

    // Listeners read the track freely, so they run with the lock released.
    listeners.call ([this] (Listener& listener) { listener.clipsChanged (*this); });
}
