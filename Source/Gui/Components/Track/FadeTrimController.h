#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

class Edit;

/** Turns a fade handle dragged on a lane into a fade boundary the clip can take: the
    fade-in's end or the fade-out's start, kept inside the clip and off the other fade. It
    holds the last boundary that fitted as the preview the lane shows; it changes nothing
    in the model. Message thread only. */
class FadeTrimController
{
public:
    enum class FadeSide : int
    {
        FadeIn = 0, ///< the sample where the fade-in ends
        FadeOut = 1 ///< the sample where the fade-out starts
    };

    struct FadeTrimPreview
    {
        juce::String clipId;
        juce::String trackId;
        FadeSide side = FadeSide::FadeIn;
        int64_t targetSample = 0;

        bool operator== (const FadeTrimPreview&) const = default;
    };

    explicit FadeTrimController (Edit& edit);

    /** Fits the requested boundary to the clip (the fade boundary rule). A fade-in ends no
        earlier than the clip start and no later than the clip end or the fade-out's start;
        a fade-out starts no later than the clip end and no earlier than the clip start or
        the fade-in's end. On success the preview becomes that boundary and the answer is
        true; false, leaving the preview as it was, for an unknown track or clip, an empty
        clip, or fades that leave the boundary no room. */
    bool updatePreview (const juce::String& trackId, const juce::String& clipId, FadeSide side, int64_t sample);

    const std::optional<FadeTrimPreview>& getPreview() const noexcept { return preview; }
    void clearPreview() noexcept { preview.reset(); }

private:
    //==============================================================================
    Edit& edit;
    std::optional<FadeTrimPreview> preview;
};
