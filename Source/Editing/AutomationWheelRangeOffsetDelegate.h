#pragma once

#include "Automation/Automation.h"
#include "Automation/ParameterId.h"
#include "Editing/IWheelTimeSelectionOffsetDelegate.h"
#include "Editing/OffsetPointsInRangeCommands.h"

#include <map>
#include <optional>
#include <vector>

class Edit;

/** Offsets the automation lanes shown on the selected automation-view tracks inside the
    time selection. The preview writes the lanes' committed points directly (no undo),
    always from the points they had when the session began; the commit restores those
    and runs OffsetAutomationPointsInRangeCommand once.

    Message thread only (the automation manager guards its lanes itself).
*/
class AutomationWheelRangeOffsetDelegate final : public IWheelTimeSelectionOffsetDelegate
{
public:
    explicit AutomationWheelRangeOffsetDelegate (Edit& edit);

    /** The valid lanes shown on the tracks, in track order, each once. */
    std::vector<ParameterId> collectParameterIds (const std::vector<juce::String>& trackIds) const;

    bool shouldHandle (const WheelTimeSelectionOffsetContext& context) const override;
    bool begin (const WheelTimeSelectionOffsetContext& context) override;
    void update (float offset) override;
    void commit() override;
    void cancel() override;

    bool hasActiveSession() const noexcept { return session.has_value(); }

    /** The session's state. */
    struct ActiveSession
    {
        std::vector<ParameterId> parameterIds;
        int64_t start = 0;
        int64_t end = 0;
        float offset = 0.0f;
        std::map<juce::String, std::vector<Automation::Point>> baseline; ///< by ParameterId::toString
    };

private:
    //==============================================================================
    void restoreBaseline();
    void applyPreview();

    Edit& edit;
    OffsetAutomationPointsInRangeCommand command;
    std::optional<ActiveSession> session;

    JUCE_DECLARE_NON_COPYABLE (AutomationWheelRangeOffsetDelegate)
};
