#include "Model/ClipCrossfadeContext.h"

#include "Model/AudioClip.h"

#include <cstring>

//==============================================================================
ClipCrossfadeContext ClipCrossfadeContext::find (const std::vector<TrackCrossfade>& crossfades,
                                                 const juce::String& clipId) noexcept
{
    // Backwards, so that the first match on each side is the last one in the list.
    ClipCrossfadeContext context;

    for (auto it = crossfades.rbegin(); it != crossfades.rend(); ++it)
    {
        if (context.incoming == nullptr && idsMatch (it->getRightClipId(), clipId))
            context.incoming = &*it;
        if (context.outgoing == nullptr && idsMatch (it->getLeftClipId(), clipId))
            context.outgoing = &*it;
        if (context.incoming != nullptr && context.outgoing != nullptr)
            break;
    }

    return context;
}

bool ClipCrossfadeContext::idsMatch (const juce::String& a, const juce::String& b) noexcept
{
    // Copies of one id share their text, and unrelated uuids differ in the first byte
    // nearly always: both answers come without a full comparison.
    const auto* textA = a.getCharPointer().getAddress();
    const auto* textB = b.getCharPointer().getAddress();
    return textA == textB || (*textA == *textB && std::strcmp (textA, textB) == 0);
}

//==============================================================================
namespace
{
bool isExponentUsable (float exponent) noexcept
{
    return exponent > 0.0f; // false for NaN too
}
} // namespace

float evaluateCrossfadeSideGain (const TrackCrossfade& crossfade, int64_t sessionSample, CrossfadeSide side) noexcept
{
    const auto length = crossfade.getLengthSamples();
    const auto start = crossfade.getStartSample();

    if (length <= 0 || sessionSample < start || sessionSample >= crossfade.getEndSample())
        return 1.0f;

    // Unsigned, because start saturates at the int64 limits for absurd crossfades; the
    // distance itself is below 2^63 and converts to the same float either way.
    const auto distance = (uint64_t) sessionSample - (uint64_t) start;
    const auto x = juce::jlimit (0.0f, 1.0f, (float) distance / (float) length);

    const auto curve = crossfade.getCurveType();
    const auto exponent = crossfade.getCurveExponent();

    if (side == CrossfadeSide::Rising)
        return isExponentUsable (exponent) ? fadeRisingGain (curve, x, exponent) : 0.0f;

    if (curve == FadeCurveType::ConstantPower || isExponentUsable (exponent))
        return fadeFallingGain (curve, x, exponent);
    return 1.0f;
}

float evaluateFadeInFactor (const Fade& fadeIn, int64_t samplesFromClipStart) noexcept
{
    const auto length = fadeIn.lengthSamples;
    if (length <= 0 || samplesFromClipStart >= length)
        return 1.0f;

    if (! isExponentUsable (fadeIn.curveExponent))
        return 0.0f;

    const auto x = (float) samplesFromClipStart / (float) length;
    return fadeRisingGain (fadeIn.curveType, x, fadeIn.curveExponent);
}

float evaluateFadeOutFactor (const Fade& fadeOut, int64_t clipLength, int64_t samplesToClipEnd) noexcept
{
    const auto length = fadeOut.lengthSamples;
    if (length <= 0 || clipLength < length || samplesToClipEnd > length)
        return 1.0f;

    if (fadeOut.curveType != FadeCurveType::ConstantPower && ! isExponentUsable (fadeOut.curveExponent))
        return 1.0f;

    const auto x = (float) (length - samplesToClipEnd) / (float) length;
    return fadeFallingGain (fadeOut.curveType, x, fadeOut.curveExponent);
}

float evaluateClipRenderGain (const AudioClip& clip, const ClipCrossfadeContext& context, int64_t sessionSample,
                              bool applyClipGain, HeldClipGains* held) noexcept
{
    const auto start = clip.getSessionStartSample();
    const auto end = clip.getSessionEndSample();

    auto gain = 1.0f;

    // The clip's own fades belong to its own range. Outside it the clip sounds only inside
    // its crossfades, at the clip gain of its nearest end held: a crossfade exists to hide
    // its cut, so the level moves there only as the crossfade moves it.
    if (sessionSample < start || sessionSample >= end)
    {
        const auto* crossfade = sessionSample < start ? context.incoming : context.outgoing;
        if (applyClipGain && crossfade != nullptr && sessionSample >= crossfade->getStartSample() &&
            sessionSample < crossfade->getEndSample())
        {
            const auto endSample = sessionSample < start ? start : end - 1;
            if (held == nullptr)
            {
                gain = clip.getClipGainLinearAtSessionSample (endSample);
            }
            else
            {
                auto& kept = sessionSample < start ? held->atStart : held->atEnd;
                if (! kept.has_value())
                    kept = clip.getClipGainLinearAtSessionSample (endSample);
                gain = *kept;
            }
        }
    }
    else
    {
        if (applyClipGain)
            gain = clip.getClipGainLinearAtSessionSample (sessionSample);

        // A side that has a crossfade ignores the clip's own fade there.
        if (context.incoming == nullptr)
            gain *= evaluateFadeInFactor (clip.getFadeIn(), sessionSample - start);
        if (context.outgoing == nullptr)
            gain *= evaluateFadeOutFactor (clip.getFadeOut(), clip.getClipLength(), end - sessionSample);

        if (gain < 0.0f)
            gain = 0.0f;
    }

    if (context.incoming != nullptr)
        gain *= evaluateCrossfadeSideGain (*context.incoming, sessionSample, CrossfadeSide::Rising);
    if (context.outgoing != nullptr)
        gain *= evaluateCrossfadeSideGain (*context.outgoing, sessionSample, CrossfadeSide::Falling);

    // Written so that a NaN lands on silence instead of reaching the output.
    return gain > 0.0f ? gain : 0.0f;
}
