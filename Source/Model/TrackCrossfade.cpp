/*
 * Builds the crossfade record and derives its region from the cut and the half length, stopping at
 * the int64 limits. The id texts sit in one immutable block shared between copies, so giving one
 * copy a new id leaves the others unchanged.
 */
#include "Model/TrackCrossfade.h"

#include "Model/StoredIds.h"
#include "Model/Uuid.h"

#include <limits>

namespace
{
int64_t saturatingAdd (int64_t a, int64_t b) noexcept
{
    int64_t result = 0;
    if (! __builtin_add_overflow (a, b, &result))
        return result;
    // A sum overflows only when both operands have the same sign, so b alone tells which limit was
    // passed.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t saturatingSubtract (int64_t a, int64_t b) noexcept
{
    int64_t result = 0;
    if (! __builtin_sub_overflow (a, b, &result))
        return result;
    // Taking away a negative b can only overflow upwards, a positive b only downwards.
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
} // namespace

TrackCrossfade::TrackCrossfade (const juce::String& left, const juce::String& right, int64_t cut, int64_t halfLength,
                                FadeCurveType curve, float exponent)
    : ids (std::make_shared<const Ids> (Ids {uuid::generate_uuid_v4(), left, right})), cutSample (cut),
      halfLengthSamples (halfLength), curveType (curve), curveExponent (exponent)
{
}

void TrackCrossfade::setCurve (FadeCurveType newCurveType, float newExponent) noexcept
{
    curveType = newCurveType;
    curveExponent = newExponent;
}

int64_t TrackCrossfade::getStartSample() const noexcept
{
    return saturatingSubtract (cutSample, halfLengthSamples);
}

int64_t TrackCrossfade::getEndSample() const noexcept
{
    return saturatingAdd (cutSample, halfLengthSamples);
}

int64_t TrackCrossfade::getLengthSamples() const noexcept
{
    return saturatingAdd (halfLengthSamples, halfLengthSamples);
}

bool TrackCrossfade::setIdForRestore (const juce::String& storedId)
{
    if (! storedIds::isWellFormed (storedId))
        return false;
    // The clip ids are copied into the new block before the assignment lets go of the old one.
    ids = std::make_shared<const Ids> (Ids {storedId, getLeftClipId(), getRightClipId()});
    return true;
}

const juce::String& TrackCrossfade::noId() noexcept
{
    static const juce::String none;
    return none;
}
