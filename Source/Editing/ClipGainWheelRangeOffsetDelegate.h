#pragma once

#include "Editing/IWheelTimeSelectionOffsetDelegate.h"
#include "Editing/OffsetPointsInRangeCommands.h"
#include "Model/ClipGainEnvelope.h"

#include <map>
#include <optional>
#include <vector>

class Edit;

/** Offsets the clip gain curves of the clips under the time selection on the selected
    content-view tracks. The preview writes each clip's envelope directly (no undo),
    always computed from the envelope the clip had when the session began; the commit
    restores those and runs OffsetClipGainPointsInRangeCommand once.

    Every envelope write holds the owning track's clip lock, as the render worker reads
    the envelope under it; the tracks are told after the lock is released. A preview step
    costs O(targets x points).

    Message thread only.
*/
class ClipGainWheelRangeOffsetDelegate final : public IWheelTimeSelectionOffsetDelegate
{
public:
    explicit ClipGainWheelRangeOffsetDelegate (Edit& edit);

    /** The clips of the context's audio tracks that overlap its range, track by track in
        clip order, each once. Empty without a range. */
    std::vector<ClipGainTarget> collectTargets (const WheelTimeSelectionOffsetContext& context) const;

    bool shouldHandle (const WheelTimeSelectionOffsetContext& context) const override;
    bool begin (const WheelTimeSelectionOffsetContext& context) override;
    void update (float offset) override;
    void commit() override;
    void cancel() override;

    bool hasActiveSession() const noexcept { return session.has_value(); }

private:
    //==============================================================================
    struct ActiveSession
    {
        std::vector<ClipGainTarget> targets;
        int64_t start = 0;
        int64_t end = 0;
        float offset = 0.0f;
        std::map<juce::String, ClipGainEnvelope> baseline;
    };

    /** Writes each target's baseline moved by the offset (the baseline itself for no
        offset), then notifies once. */
    void writeFromBaseline (std::optional<float> offset);

    Edit& edit;
    OffsetClipGainPointsInRangeCommand command;
    std::optional<ActiveSession> session;

    JUCE_DECLARE_NON_COPYABLE (ClipGainWheelRangeOffsetDelegate)
};
