#pragma once

#include "Model/Fade.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

/** A crossfade between two neighbouring clips of one audio track: the left clip ends
    and the right clip starts at the cut, and the region [cut - half, cut + half) plays
    the left clip fading out over the right clip fading in. Its id stays the same for
    its whole life, also across undo.

    A plain record: it does not check itself against the clips; the track that holds it
    does. Follows the thread rules of that track.
*/
class TrackCrossfade
{
public:
    /** A crossfade with a fresh id. */
    TrackCrossfade (const juce::String& leftClipId, const juce::String& rightClipId, int64_t cutSample,
                    int64_t halfLengthSamples, FadeCurveType curveType, float curveExponent);

    const juce::String& getId() const noexcept { return ids != nullptr ? ids->id : noId(); }
    /** The clip before the cut. */
    const juce::String& getLeftClipId() const noexcept { return ids != nullptr ? ids->leftClipId : noId(); }
    /** The clip after the cut. */
    const juce::String& getRightClipId() const noexcept { return ids != nullptr ? ids->rightClipId : noId(); }
    /** The session sample where the left clip ends and the right clip starts. */
    int64_t getCutSample() const noexcept { return cutSample; }
    /** Half the length of the crossfade region. */
    int64_t getHalfLengthSamples() const noexcept { return halfLengthSamples; }
    /** The shape of both sides. */
    FadeCurveType getCurveType() const noexcept { return curveType; }
    /** The exponent of the exponential shapes. */
    float getCurveExponent() const noexcept { return curveExponent; }

    // The derived values saturate at the int64 limits instead of overflowing, so that
    // absurd values read from a damaged project stay well defined (and fail validation).

    /** cut - half. */
    int64_t getStartSample() const noexcept;
    /** cut + half. */
    int64_t getEndSample() const noexcept;
    /** 2 * half. */
    int64_t getLengthSamples() const noexcept;

    void setCutSample (int64_t newCutSample) noexcept { cutSample = newCutSample; }
    void setHalfLengthSamples (int64_t newHalfLength) noexcept { halfLengthSamples = newHalfLength; }
    /** Sets the shape and its exponent together. */
    void setCurve (FadeCurveType newCurveType, float newExponent) noexcept;

    /** Gives the crossfade a stored id (snapshot restore, loading). Refused, keeping the
        crossfade's id, unless the text is a well-formed stored id (storedIds::isWellFormed;
        empty texts included). Returns whether the id was taken. */
    bool setIdForRestore (const juce::String& storedId);

private:
    //==============================================================================
    /** The ids, which never change once made (a new id makes new ones), shared by copies:
        a track's edits move many crossfades along its list, and each moves as a few words
        instead of three strings. */
    struct Ids
    {
        juce::String id, leftClipId, rightClipId;
    };

    /** What a crossfade moved from answers. */
    static const juce::String& noId() noexcept;

    std::shared_ptr<const Ids> ids;
    int64_t cutSample = 0;
    int64_t halfLengthSamples = 0;
    FadeCurveType curveType = FadeCurveType::Linear;
    float curveExponent = 2.0f;
};
