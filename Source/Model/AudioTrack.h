#pragma once

#include "Model/Track.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <vector>

class AudioClip;

/** The track kind that carries clips: its clip list, its crossfades between
    neighbouring clips, and the listeners that show them.

    Threading: everything here runs on the message thread, except that the render worker
    reads the clips and crossfades while holding getClipsLock(), which it only tries
    (never waits for). Every change of the clips, the crossfades, the crossfade index or
    any clip held in the list holds the lock for the change itself; it is released
    before listeners are told. The listener list has no lock: message thread only.
*/
class AudioTrack : public Track
{
public:
    /** Whoever shows a track's clips. Message thread only. */
    class Listener
    {
    public:
        virtual ~Listener();

        /** Called after every change of the track's clips or crossfades. A listener may
            remove itself from the track during the call. */
        virtual void clipsChanged (AudioTrack& track) = 0;
    };

    /** An empty audio track: type Audio, audio flag set. */
    explicit AudioTrack (const juce::String& name);
    ~AudioTrack() override;

    //==============================================================================
    /** The clips in list order (insertion order, never sorted; entries may be null).
        Read under getClipsLock() off the message thread. */
    const std::vector<std::shared_ptr<AudioClip>>& getClips() const noexcept { return clips; }

    /** The crossfades in list order. Read under getClipsLock() off the message thread. */
    const std::vector<TrackCrossfade>& getCrossfades() const noexcept { return crossfades; }

    /** The lock guarding the clips, the crossfades, their index and every clip held in
        the list. The render worker only tries it. */
    juce::SpinLock& getClipsLock() const noexcept { return clipsLock; }

    //==============================================================================
    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Tells every listener that the clips or crossfades changed. Call it once at the
        end of a change, after releasing the lock. */
    void notifyClipsChanged();

private:
    //==============================================================================
    std::vector<std::shared_ptr<AudioClip>> clips;
    std::vector<TrackCrossfade> crossfades;
    std::unordered_map<juce::String, TrackCrossfade*> crossfadeByClipId;
    juce::ListenerList<Listener> listeners;
    mutable juce::SpinLock clipsLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrack)
};
