#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/ClipGainEnvelope.h"
#include "Model/Fade.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// What a copy or cut of the time selection holds: plain values that are copied and moved
// freely (copying a payload copies every text, fragment and point). Positions are session
// samples. Any thread, as values; the store that holds one is message thread only.

/** What to copy: a time range on a list of tracks. */
struct TimelineClipboardRange
{
    int64_t startSample = 0;            ///< first sample of the time selection
    int64_t lengthSamples = 0;          ///< length of the selection in samples
    std::vector<juce::String> trackIds; ///< the selected tracks, in visible display order
};

/** A fade carried by a fragment: present only when the clip's whole fade lies inside it. */
struct ClipboardFade
{
    int64_t lengthSamples = 0;
    FadeCurveType curve = FadeCurveType::Linear;
    float exponent = 2.0f;
};

/** One clip cut to the copied range. */
struct ClipboardClipFragment
{
    juce::String fragmentId;     ///< fresh id, only used to join fragments and transitions
    juce::String audioFileId;    ///< the clip's project audio-file id
    juce::String audioFilePath;  ///< full path of the clip's audio file; empty without a file
    int64_t fileStartSample = 0; ///< position in the audio file of the fragment's first sample
    int64_t offsetSamples = 0;   ///< start relative to the range start (0 or more)
    int64_t lengthSamples = 0;   ///< length of the fragment (1 or more)
    double sampleRate = 0.0;     ///< the clip's sample rate
    ChannelsFormat format = ChannelsFormat::Stereo;
    bool clipFlag = false; ///< the clip's boolean flag, carried over unchanged
    juce::String name;
    juce::Colour colour;
    std::optional<ClipboardFade> fadeIn;
    std::optional<ClipboardFade> fadeOut;
    std::vector<ClipGainPoint> gainPoints; ///< offsets relative to the fragment's first sample
};

/** One crossfade between two copied clips. */
struct ClipboardTransitionFragment
{
    juce::String leftFragmentId;
    juce::String rightFragmentId;
    int64_t cutOffsetSamples = 0;  ///< the cut relative to the range start
    int64_t halfLengthSamples = 0; ///< half the crossfade length
    FadeCurveType curve = FadeCurveType::Linear;
    float curveExponent = 2.0f;
};

/** The audio content of one source track. */
struct ClipboardContentTrackPayload
{
    std::vector<ClipboardClipFragment> clips;             ///< in the source track's clip list order
    std::vector<ClipboardTransitionFragment> transitions; ///< in the source track's crossfade order
};

/** Automation content of one source track; nothing produces it yet. */
struct ClipboardAutomationTrackPayload
{
};

/** One source track's share of a payload. */
struct ClipboardTrackContent
{
    juce::String sourceTrackId;
    /** Alternative 0: audio clips; alternative 1: automation. */
    std::variant<ClipboardContentTrackPayload, ClipboardAutomationTrackPayload> payload;
};

/** One copied range with the content of every source track that had something in it. */
struct TimelineClipboardPayload
{
    TimelineClipboardRange range;                ///< the range copied, with the tracks selected then
    std::vector<ClipboardTrackContent> contents; ///< one entry per source track, in display order

    /** A positive length, at least one source track and some content; every reader treats
        an invalid payload as no payload. */
    bool isValid() const noexcept { return range.lengthSamples > 0 && ! range.trackIds.empty() && ! contents.empty(); }
};
