#pragma once

#include "Automation/ParameterId.h"
#include "Model/Edit.h"

#include <vector>

/** Writes a constant value over a time range of several lanes, undoably. Only possible in
    Latch or Touch.

    Message thread only.
*/
class WriteConstantAutomationValueToRangeCommand
{
public:
    explicit WriteConstantAutomationValueToRangeCommand (Edit& edit);

    /** Makes the plain value (dB for volumes) hold from start through end - 1 on every
        listed lane, in one action. With NewTransaction it opens the transaction "Write
        Constant Automation Value To Range" first; otherwise it joins the open one, so that
        a caller can group several writes into one undo step. Returns whether a step was
        recorded: false, doing nothing, unless 0 <= start < end and ids are given, and in
        Read mode. */
    bool run (const std::vector<ParameterId>& ids, juce::int64 start, juce::int64 end, float plainValue,
              Edit::TransactionMode mode) const;

private:
    Edit& edit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WriteConstantAutomationValueToRangeCommand)
};
