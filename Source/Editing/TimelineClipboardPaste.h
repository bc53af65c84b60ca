#pragma once

#include "Editing/TimelineClipboardPayload.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <unordered_map>

class AudioTrack;

/** Lays one track's clipboard content onto an audio track at a session position: each
    fragment becomes a new clip at pasteStartSample + its offset and overwrites what lies
    under it (clips under a pasted one are trimmed, cut around it or removed; pasted clips
    never cut each other), then the transitions come back as crossfades with new ids
    between the new clips where the track accepts them.

    A fragment without an audio-file id, or that would start before sample 0, is passed
    over; the others are pasted. A fragment whose media is offline (no path, or a file that
    cannot be opened now) is pasted as an unresolved clip that keeps its audio-file id, so
    that cutting and pasting such a clip keeps it. The track's other clips are all kept,
    whatever state their media is in.

    Fills fragmentToClipIds with the new clip's id per pasted fragment (pass a fresh map).
    True when it changed the track; false, the track untouched, when nothing was pasted.

    Message thread only; the track is changed through its own operations, which hold its
    clip lock. Cost: O((N + P) log P) for P pasted fragments over N clips of the track, plus
    the pieces cut (one pasted range reaching over many others costs more).
*/
bool pasteClipboardContentToAudioTrack (AudioTrack& track, const ClipboardContentTrackPayload& content,
                                        int64_t pasteStartSample,
                                        std::unordered_map<juce::String, juce::String>& fragmentToClipIds);
