#pragma once

#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** The edit's gesture input: forwards gestures to its automation manager. A begin goes
    through only while the transport plays; updates always go through (stopped, they move a
    single-point lane and the preview value). An end goes through for every id whose begin
    went through, even when the transport stopped in between, so that no gesture stays open.

    Message thread only. The edit outlives it.
*/
class EditAutomationGestureInputAdapter : public IAutomationGestureInput
{
public:
    explicit EditAutomationGestureInputAdapter (Edit& edit);
    ~EditAutomationGestureInputAdapter() override;

    /** Ignored for an invalid id or while the transport is stopped or missing. */
    void beginGesture (const ParameterId& id, float value) override;
    /** Ignored for an invalid id. */
    void updateGesture (const ParameterId& id, float value) override;
    /** Ends a gesture whose begin went through; otherwise only while the transport plays. */
    void endGesture (const ParameterId& id, float value) override;

private:
    //==============================================================================
    bool isPlaying() const;

    Edit& edit;
    std::vector<ParameterId> begun; ///< ids whose begin reached the automation manager

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditAutomationGestureInputAdapter)
};
