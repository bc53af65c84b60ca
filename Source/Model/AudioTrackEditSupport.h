#pragma once

#include "Model/AudioClip.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Fade.h"
#include "Model/TrackCrossfade.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <vector>

class AudioFile;

// Internals shared by the clip-editing, crossfade and range-deletion code of AudioTrack.
// Message thread only. The functions that change a clip must run while the owning track's
// clip lock is held (when the clip lies in a track's list); none of them takes the lock.
namespace audiotrack
{
/** The first non-null clip in list order with the id, or null. */
std::shared_ptr<AudioClip> findFirstClip (const std::vector<std::shared_ptr<AudioClip>>& clips,
                                          const juce::String& clipId);

/** Sets the fade-in length to 0 when it is positive, keeping its curve and exponent. */
void clearFadeIn (AudioClip& clip);
/** Sets the fade-out length to 0 when it is positive, keeping its curve and exponent. */
void clearFadeOut (AudioClip& clip);

/** The clip's end can be set to `end` exactly: it lies after the start and the source has a
    sample at end - 1 (without a source: end does not lie after the clip's end). */
bool canSetClipEndSampleExactly (const AudioClip& clip, int64_t end);
/** The clip's start can be set to `start` exactly: it lies before the end and the source
    position of start is not negative. */
bool canSetClipStartSampleExactly (const AudioClip& clip, int64_t start);

/** Turns a crossfade that is being dropped into ordinary fades of min(length, half) with its
    curve: a fade-out on the left clip and a fade-in on the right clip (either may be null). */
void applyCrossfadeAsBoundaryFades (AudioClip* left, AudioClip* right, const TrackCrossfade& crossfade);

/** Clears the clip's fade-in, then gives it a fade-in up to `to` (clamped to the clip's end)
    with the crossfade's curve when it fits beside the fade-out. Returns whether it was set. */
bool applyCrossfadeDerivedFadeIn (AudioClip& clip, int64_t to, const TrackCrossfade& crossfade);
/** Clears the clip's fade-out, then gives it a fade-out from `from` (clamped to the clip's
    start) with the crossfade's curve when it fits beside the fade-in. Returns whether it was set. */
bool applyCrossfadeDerivedFadeOut (AudioClip& clip, int64_t from, const TrackCrossfade& crossfade);

/** Field-by-field equality of two crossfades (id, clip pair, cut, half length, curve). */
bool sameCrossfade (const TrackCrossfade& a, const TrackCrossfade& b) noexcept;

//==============================================================================
/** What the editing operations can change of a track's content: the clip objects in list
    order with their source, positions, fades and gain points, and the crossfades. Two
    fingerprints compare equal exactly when an operation changed nothing, so that no-ops
    are not announced to listeners. Holds the clips it saw, so a clip's address cannot be
    reused while the fingerprint lives. */
class TrackContentFingerprint
{
public:
    TrackContentFingerprint (const std::vector<std::shared_ptr<AudioClip>>& clips,
                             const std::vector<TrackCrossfade>& crossfades);

    bool operator== (const TrackContentFingerprint& other) const;
    bool operator!= (const TrackContentFingerprint& other) const { return ! (*this == other); }

private:
    struct ClipFields
    {
        std::shared_ptr<AudioClip> clip;
        const AudioFile* file = nullptr;
        bool unresolved = false;
        juce::String audioFileId;
        int64_t fileStart = 0, start = 0, end = 0;
        Fade fadeIn, fadeOut;
        int64_t envelopeStart = 0;
        std::vector<ClipGainPoint> gainPoints;
    };

    std::vector<ClipFields> clips;
    std::vector<TrackCrossfade> crossfades;
};
} // namespace audiotrack
