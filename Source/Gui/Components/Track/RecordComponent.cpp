/*
 * Lays out two buttons and forwards their clicks to hooks, which are read at click time and may be
 * left empty.
 */
#include "Gui/Components/Track/RecordComponent.h"

namespace
{
constexpr int kSlotMaxWidth = 120;
constexpr int kSlotInset = 4;
} // namespace

RecordComponent::RecordComponent()
{
    recordButton.onClick = [this]
    {
        if (onRecord)
            onRecord();
    };
    stopButton.onClick = [this]
    {
        if (onStop)
            onStop();
    };
    addAndMakeVisible (recordButton);
    addAndMakeVisible (stopButton);
}

void RecordComponent::resized()
{
    auto area = getLocalBounds();
    // At 200 px wide the slots are 120 and 80, which leaves buttons 112 and 72 wide.
    recordButton.setBounds (area.removeFromLeft (std::min (area.getWidth(), kSlotMaxWidth)).reduced (kSlotInset));
    stopButton.setBounds (area.removeFromLeft (std::min (area.getWidth(), kSlotMaxWidth)).reduced (kSlotInset));
}
