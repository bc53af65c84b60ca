#pragma once

#include "Gui/Components/Track/AudioClip/ClipContentLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <optional>

class AudioClip;
class Edit;

/** The preview of a clip edge trim: a private copy of the clip trimmed to the pointer's
    sample, which the trim overlay paints until the release. The clip itself is not touched;
    the lane commits the trim at the release. Message thread only. */
class ClipTrimController
{
public:
    /** What the trim would give. */
    struct TrimPreview
    {
        juce::String clipId;
        juce::String trackId;
        int trackIndex = -1; ///< display index of the track
        int64_t sessionStart = 0;
        int64_t sessionEnd = 0;
        int64_t fileStart = 0; ///< of the trimmed copy
        bool trimHead = false;
        bool trimFade = false;
        /** The trimmed copy: it lives exactly as long as the previews that hold it, so a
            preview built and not stored never leaves the stored one pointing at nothing. */
        std::shared_ptr<const AudioClip> clip;
        juce::Colour colour; ///< the track's stored colour
    };

    explicit ClipTrimController (Edit& edit);

    /** Builds a preview and stores it; false (the previous preview kept) when none can be
        built: the track or clip is gone, or the clip has no audio file. */
    bool updatePreview (const juce::String& trackId, const juce::String& clipId, int64_t targetSample, bool trimHead,
                        bool trimFade);

    /** The preview for these arguments, not stored. */
    std::optional<TrimPreview> buildPreview (const juce::String& trackId, const juce::String& clipId,
                                             int64_t targetSample, bool trimHead, bool trimFade);

    /** Empties the preview and releases its copy. */
    void clearPreview();

    bool isPreviewActive() const noexcept { return preview.has_value(); }
    const std::optional<TrimPreview>& getPreview() const noexcept { return preview; }

    /** The clip view's content layout for a ghost rectangle. */
    static ClipContentLayout resolveClipContentLayout (const juce::Rectangle<float>& bounds);

private:
    Edit& edit;
    std::optional<TrimPreview> preview;

    JUCE_DECLARE_NON_COPYABLE (ClipTrimController)
};
