#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A clip's gain curve. A plain value type: changed on the message thread only; the render
// worker reads it (evaluateAt, getInternalPoints) only while it holds the owning track's
// clip lock. The const readers allocate nothing except getPoints, trimmedCopy, splitCopy
// and shiftedCopy.

/** One gain point: an offset in samples from the envelope's clip start and a normalised
    value on the VolumeDbCurve scale (0.7777778 is 0 dB). */
struct ClipGainPoint
{
    int64_t offset = 0; ///< samples relative to the clip start (session position in getPoints / setPoints)
    float value = 0.0f; ///< normalised gain, 0 to 1
};

/** The gain curve of one clip. Points are stored relative to the clip start, so moving a
    clip moves its curve, while a head trim keeps the points where they are on the timeline
    (their offsets may then become negative: hidden from getPoints, still evaluated).

    Invariants: points sorted by ascending offset, at most one point per offset, every
    value in [0, 1]. */
class ClipGainEnvelope
{
public:
    /** The neutral value, 0 dB on the fader scale. */
    static constexpr float neutralValue = 0.7777778f;

    //==============================================================================
    /** Moves the clip start, keeping every point's session position. */
    void setClipStartSample (int64_t sessionSample);

    /** The session sample that offset 0 stands for. */
    int64_t getClipStartSample() const noexcept { return clipStartSample; }

    /** The points at or after the clip start, with session positions in `offset`. */
    std::vector<ClipGainPoint> getPoints() const;

    /** The stored points, offsets relative to the clip start (negative ones included). */
    const std::vector<ClipGainPoint>& getInternalPoints() const noexcept { return points; }

    /** Normalises the given relative points and takes them as the curve. */
    void setInternalPoints (std::vector<ClipGainPoint> relativePoints);

    /** Replaces the curve with points given at session positions (made relative to the
        clip start, then normalised). Returns false when the result equals the current points. */
    bool setPoints (std::vector<ClipGainPoint> sessionPoints);

    //==============================================================================
    /** Sorts by offset, clamps values into [0, 1] and keeps one point per offset (among
        equal offsets the one that sorts last wins). */
    static void normalizePoints (std::vector<ClipGainPoint>& points);

    /** Same size and, position by position, equal offsets and equal values. */
    static bool arePointsEqual (const std::vector<ClipGainPoint>& a, const std::vector<ClipGainPoint>& b) noexcept;

    //==============================================================================
    // Point edits at session samples. A sample before the clip start is refused (false).
    // Each returns true only when the stored points changed.

    /** Adds a point, or gives an existing point at that sample the value (clamped). */
    bool insertPoint (int64_t sessionSample, float value);

    /** Removes the point at that sample. */
    bool deletePoint (int64_t sessionSample);

    /** Moves the point at `fromSample` to `toSample` with the value (clamped). A point
        already at `toSample` is replaced by the moved one. */
    bool movePoint (int64_t fromSample, int64_t toSample, float value);

    /** Changes the value (clamped) of the point at that sample. */
    bool setPointValue (int64_t sessionSample, float value);

    /** The value of the point at that sample; empty when there is none. */
    std::optional<float> getPointValue (int64_t sessionSample) const;

    //==============================================================================
    /** The curve's value at a session sample: the first / last point's value outside the
        points, linear in between; the clamped default without points.
        Render thread safe under the track's lock: no allocation. */
    float evaluateAt (int64_t sessionSample, float defaultValue) const noexcept;

    /** Moves the clip start by delta; the points move with it. */
    void shiftSamples (int64_t delta) noexcept;

    /** A copy moved by delta. */
    ClipGainEnvelope shiftedCopy (int64_t delta) const;

    /** The curve cut to the session range [start, end), with clip start `start` and points
        at both ends carrying the curve's values there. Empty for a reversed or negative range;
        two neutral points when there is no point. */
    ClipGainEnvelope trimmedCopy (int64_t start, int64_t end) const;

    /** The curve divided at a session sample: the left half keeps the clip start and ends
        with a point at the split; the right half starts at the split with a point at offset
        0. Both carry the curve's value there. Two empty envelopes for a negative sample. */
    std::pair<ClipGainEnvelope, ClipGainEnvelope> splitCopy (int64_t sessionSample) const;

private:
    /** Value at an offset relative to the clip start; requires at least one point. */
    float valueAtOffset (int64_t relative) const noexcept;

    /** Index of the first point at exactly that offset, or -1. */
    int indexOfOffset (int64_t relative) const noexcept;

    /** Normalises the candidate and stores it when it differs from the current points. */
    bool replaceIfChanged (std::vector<ClipGainPoint> candidate);

    int64_t clipStartSample = 0;
    std::vector<ClipGainPoint> points;
};

/** Names one clip on one track, for clip-gain editing. */
struct ClipGainTarget
{
    juce::String clipId;  ///< id of the clip
    juce::String trackId; ///< id of the audio track that holds it

    /** trackId + "::" + clipId; equal keys denote the same clip. */
    juce::String toKey() const { return trackId + "::" + clipId; }
};
