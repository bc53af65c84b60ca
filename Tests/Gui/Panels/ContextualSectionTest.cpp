/*
 * Checks the vertical split between the shot panel, the aux list and the scrolling inspector,
 * first as plain arithmetic through computeLayout and then on a live section 232 wide and 800
 * high. In the live test a selection change or a new family alters a part's preferred height, and
 * the bounds are read straight afterwards, so the new layout has to be in place without running
 * the message queue.
 */
#include "AuxBus/AuxBusFixture.h"
#include "Inspector/InspectorFixture.h"

#include "Gui/Components/Track/Automation/EditAutomationValueProviderAdapter.h"
#include "Gui/Panels/ContextualSection.h"

// The side panel over a real edit: how its three parts share the height, and that it follows
// the inspector's and the aux list's preferred heights.

namespace contextualsectiontest
{
using namespace inspectortest;

TEST (ContextualSectionLayout, ThePartsShareTheHeightTopToBottom)
{
    struct Case
    {
        const char* what;
        int height, aux, inspector;
        juce::Rectangle<int> shot, auxBounds, viewport;
        int inspectorHeight;
    };
    // With 500 px the shot panel takes 126, a gap of 8 puts the aux list at 134, and 134 + 150 + 8
    // = 292 leaves 208 for the viewport. The inspector gets the larger of what it asks and the
    // viewport's height: 500 in the first row, 208 in the second. At 200 px the aux list is cut to
    // 200 - 134 = 66; at 100 px the gaps vanish as well.
    const Case cases[] = {
        {"an inspector that asks 500 scrolls", 500, 150, 500, {0, 0, 232, 126}, {0, 134, 232, 150}, {0, 292, 232, 208}, 500},
        {"one that asks 40 stretches", 500, 150, 40, {0, 0, 232, 126}, {0, 134, 232, 150}, {0, 292, 232, 208}, 208},
        {"the aux list gets what is left", 200, 150, 40, {0, 0, 232, 126}, {0, 134, 232, 66}, {0, 200, 232, 0}, 40},
        {"100 px: all for the shot panel", 100, 150, 40, {0, 0, 232, 100}, {0, 100, 232, 0}, {0, 100, 232, 0}, 40},
    };
    for (const auto& c : cases)
    {
        const auto layout = ContextualSection::computeLayout (232, c.height, c.aux, c.inspector);
        EXPECT_EQ (layout.shot, c.shot) << c.what;
        EXPECT_EQ (layout.aux, c.auxBounds) << c.what;
        EXPECT_EQ (layout.viewport, c.viewport) << c.what;
        EXPECT_EQ (layout.inspectorHeight, c.inspectorHeight) << c.what;
    }
}

class ContextualSectionTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        section = std::make_unique<ContextualSection> (edit, graph, editors, host, selection, gestures, values, &catalog);
        section->setBounds (0, 0, 232, 800);
    }

    // Drops the section while the edit, the host and the other objects it was built over are still
    // alive.
    void TearDown() override { section.reset(); }

    editingtest::CountingGraphActions graph;
    editingtest::RecordingEditorWindow editorWindow;
    PluginEditorWindowsManager editors {editorWindow};
    auxbustest::TestModalHost host;
    EditAutomationValueProviderAdapter values {edit};
    PluginCatalog catalog {PluginFileFormat::VST3, {}};
    std::unique_ptr<ContextualSection> section;
};

TEST_F (ContextualSectionTest, ItFollowsTheInspectorAndTheAuxListAsTheyGrow)
{
    auto& inspector = section->getInspector();
    auto& viewport = section->getViewport();
    EXPECT_EQ (inspector.getPreferredHeight(), 40) << "no targets";
    EXPECT_EQ (section->getAuxBusFamilyList().getBounds(), juce::Rectangle<int> (0, 134, 232, 70));
    // The empty aux list is 70 high, so the viewport starts at 134 + 70 + 8 = 212 and keeps 800 -
    // 212 = 588.
    EXPECT_EQ (viewport.getBounds(), juce::Rectangle<int> (0, 212, 232, 588));
    EXPECT_EQ (inspector.getHeight(), 588) << "stretched to the viewport";
    EXPECT_EQ (viewport.getViewedComponent(), &inspector);
    EXPECT_FALSE (viewport.isHorizontalScrollBarShown());

    int relayouts = 0;
    const auto relayout = inspector.onLayoutChanged;
    // Wraps the callback that was already installed and passes each call on to it; a plain
    // replacement would count but no longer lay the section out.
    inspector.onLayoutChanged = [&]
    {
        ++relayouts;
        relayout();
    };
    selection.setSelection ({a->getId()});
    EXPECT_EQ (relayouts, 1) << "the sections appeared";
    EXPECT_GT (inspector.getPreferredHeight(), 40);
    EXPECT_EQ (inspector.getHeight(), std::max (588, inspector.getPreferredHeight()));

    // A family makes the aux list taller: the viewport gives way.
    ASSERT_TRUE (edit.getAuxBuses().createFamily ("Reverb"));
    const int auxHeight = section->getAuxBusFamilyList().getPreferredHeightForWidth (232);
    EXPECT_EQ (auxHeight, 170 + 70);
    EXPECT_EQ (section->getAuxBusFamilyList().getHeight(), auxHeight);
    // One family makes the list 240 high, so the viewport moves down to 382 while its bottom stays
    // at 800.
    EXPECT_EQ (viewport.getY(), 126 + 8 + auxHeight + 8);
    EXPECT_EQ (viewport.getBottom(), 800);
    EXPECT_EQ (&section->getAutomationController().getGestureInput(), &gestures);
}
} // namespace contextualsectiontest
