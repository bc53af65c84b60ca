#include "Gui/Components/Track/RecordComponent.h"

#include <gtest/gtest.h>

TEST (RecordComponent, LaysOutTwoSlotsOfAtMost120PxAndCallsItsHooks)
{
    RecordComponent component;
    auto* record = dynamic_cast<juce::Button*> (component.getChildComponent (0));
    auto* stop = dynamic_cast<juce::Button*> (component.getChildComponent (1));
    ASSERT_NE (record, nullptr);
    ASSERT_NE (stop, nullptr);
    EXPECT_EQ (record->getButtonText(), "Record");
    EXPECT_EQ (stop->getButtonText(), "Stop");

    struct Case
    {
        int width;
        juce::Rectangle<int> record, stop;
    };
    // Each slot inset by 4 px; the second takes what the first leaves, up to 120 px.
    const Case cases[] = {
        {300, {4, 4, 112, 32}, {124, 4, 112, 32}},
        {150, {4, 4, 112, 32}, {124, 4, 22, 32}},
        {100, {4, 4, 92, 32}, {104, 4, 0, 32}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        component.setBounds (0, 0, c.width, 40);
        EXPECT_EQ (record->getBounds(), c.record);
        EXPECT_EQ (stop->getBounds(), c.stop);
    }

    // Clicks without hooks do nothing; with hooks each calls its own.
    record->onClick();
    stop->onClick();
    int records = 0, stops = 0;
    component.onRecord = [&] { ++records; };
    component.onStop = [&] { ++stops; };
    record->onClick();
    EXPECT_EQ (records, 1);
    EXPECT_EQ (stops, 0);
    stop->onClick();
    EXPECT_EQ (records, 1);
    EXPECT_EQ (stops, 1);
}
