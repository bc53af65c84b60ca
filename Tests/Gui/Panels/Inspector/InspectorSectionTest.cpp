#include "InspectorFixture.h"

#include "../PluginChain/PluginChainTestSupport.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Panels/Inspector/InspectorSection.h"
#include "Gui/Panels/Inspector/InspectorTargetTrackController.h"
#include "Gui/Panels/Inspector/ReverbComponent.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"

#include "Gui/GuiTestSupport.h"

// The "Inspector" box over a real edit: which sections show, when its owner is told to
// relay out, the header's lock and names, the geometry of its sections and its inserts
// going to every target. Also the unplaced "Reverb A" section.

namespace inspectorsectiontest
{
using namespace inspectortest;

class InspectorSectionTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        section = std::make_unique<InspectorSection> (edit, graph, windows, host, selection, gestures, &catalog);
        section->onLayoutChanged = [this] { ++layoutChanges; };
        section->setBounds (0, 0, 300, 700);
    }

    void TearDown() override { section.reset(); }

    /** Picks the catalogue's only plug-in through the inspector's "+" and the real picker. */
    void addThroughThePicker()
    {
        auto& list = section->getInserts().getList();
        ASSERT_TRUE (list.canAddPlugin());
        list.onAddPluginRequested (list.getAddButton().getScreenBounds());
        ASSERT_NE (host.shown, nullptr);
        host.shown->triggerPrimaryAction();
        EXPECT_EQ (host.shown, nullptr);
    }

    const PluginCatalog catalog {PluginFileFormat::VST3, {chaintest::entry ("Comp", "Zam")}};
    editingtest::CountingGraphActions graph;
    chaintest::ProbingEditorWindow window;
    PluginEditorWindowsManager windows {window};
    chaintest::CapturingModalHost host;
    std::unique_ptr<InspectorSection> section;
    int layoutChanges = 0;
};

TEST_F (InspectorSectionTest, SectionsAppearWithTheFirstTargetAndTheOwnerIsToldOnce)
{
    EXPECT_FALSE (section->getInserts().isVisible());
    EXPECT_EQ (section->getPreferredHeight(), 40);
    EXPECT_EQ (section->getHeaderAccessory().getText(), "No tracks");

    selection.setSelection ({a->getId()});
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_TRUE (section->getInserts().isVisible() && section->getSends().isVisible()
                 && section->getVolumeAndPan().isVisible() && section->getClipVersion().isVisible());
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A");
    const int row = std::max (section->getInserts().getPreferredHeight(), section->getSends().getPreferredHeight());
    EXPECT_EQ (section->getPreferredHeight(), row + 346);

    selection.setSelection ({a->getId(), b->getId()});
    EXPECT_EQ (layoutChanges, 1) << "still visible: nothing to relay out";
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A, B");

    selection.setSelection ({});
    EXPECT_EQ (layoutChanges, 2);
    EXPECT_EQ (section->getPreferredHeight(), 40);
}

TEST_F (InspectorSectionTest, TheLockFreezesTheTargetsAndShowsInTheAccentTint)
{
    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_FALSE (section->getTargetTrackController().getScope().isLocked) << "nothing to lock";

    selection.setSelection ({a->getId()});
    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_TRUE (section->getHeaderAccessory().getLockButton().isActive());
    selection.setSelection ({b->getId()});
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A");

    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_FALSE (section->getHeaderAccessory().getLockButton().isActive());
    EXPECT_EQ (section->getHeaderAccessory().getText(), "B");
}

TEST_F (InspectorSectionTest, HeaderAccessoryIsRightAlignedByWidth)
{
    struct Case
    {
        int width, accessoryX, accessoryWidth;
    };
    for (const auto& c : {Case {220, 88, 124}, Case {300, 112, 180}, Case {120, 8, 104}})
    {
        section->setSize (c.width, 700);
        EXPECT_EQ (section->getHeaderAccessory().getBounds(), juce::Rectangle<int> (c.accessoryX, 4, c.accessoryWidth, 24))
            << c.width;
    }

    section->setSize (300, 700);
    auto& accessory = section->getHeaderAccessory();
    EXPECT_EQ (accessory.getLockButton().getBounds(), juce::Rectangle<int> (180 - 17, 4, 16, 16));
    EXPECT_EQ (accessory.getTextBounds(), juce::Rectangle<int> (0, 4, 180 - 18, 16));
}

TEST_F (InspectorSectionTest, ABoxThreeHundredWideSplitsInsertsAndSendsEvenly)
{
    selection.setSelection ({a->getId()});
    const auto c = section->getContainerBounds();
    ASSERT_EQ (c.getWidth(), 292);
    const auto inserts = section->getInserts().getBounds();
    const auto sends = section->getSends().getBounds();
    EXPECT_EQ (inserts.getWidth(), 144);
    EXPECT_EQ (sends.getX() - inserts.getRight(), 4);
    EXPECT_EQ (sends.getWidth(), 144);

    const int row = inserts.getHeight();
    EXPECT_EQ (section->getVolumeAndPan().getBounds(), juce::Rectangle<int> (c.getX(), c.getY() + row + 8, 292, 220));
    EXPECT_EQ (section->getClipVersion().getBounds(), juce::Rectangle<int> (c.getX(), c.getY() + row + 236, 292, 70));
}

TEST_F (InspectorSectionTest, APluginPickedGoesToEveryTargetAndGrowsTheBox)
{
    selection.setSelection ({a->getId(), b->getId()});
    const int before = section->getPreferredHeight();
    const int changesBefore = layoutChanges;

    addThroughThePicker();
    EXPECT_EQ (a->getPlugins().size(), 1);
    EXPECT_EQ (b->getPlugins().size(), 1);
    EXPECT_EQ (graph.rebuilds, 1);
    EXPECT_EQ (section->getInserts().getList().getRows().size(), 1u);
    EXPECT_EQ (section->getPreferredHeight(), before + 44);
    EXPECT_EQ (layoutChanges, changesBefore + 1);

    // A click opens the insert of both targets in the editor window; a second closes it.
    auto& row = section->getInserts().getList().getRowComponent (0);
    auto click = [&row]
    {
        row.mouseDown (guitest::mouseEvent (row, {10.0f, 10.0f}, guitest::left));
        row.mouseUp (guitest::mouseEvent (row, {10.0f, 10.0f}, guitest::left));
    };
    click();
    ASSERT_TRUE (windows.getShownSession().has_value());
    EXPECT_EQ (windows.getShownSession()->members.size(), 2u);
    EXPECT_TRUE (section->getInserts().getList().getRows()[0].isOpen);
    auto& reopened = section->getInserts().getList().getRowComponent (0); // the rows were rebuilt
    reopened.mouseDown (guitest::mouseEvent (reopened, {10.0f, 10.0f}, guitest::left));
    reopened.mouseUp (guitest::mouseEvent (reopened, {10.0f, 10.0f}, guitest::left));
    EXPECT_FALSE (windows.getShownSession().has_value());
}

//==============================================================================
TEST (ReverbComponent, TheSendButtonAppearsWithTheFirstSendAndTheRowsFollowTheWidth)
{
    ReverbComponent reverb (nullptr);
    reverb.setBounds (0, 0, 200, 120);
    EXPECT_FALSE (reverb.getSendButton().isVisible());
    EXPECT_EQ (reverb.getAddButton().getLabel(), "+");

    reverb.addSend ("Hall");
    reverb.addSend ("Plate");
    EXPECT_TRUE (reverb.getSendButton().isVisible());
    EXPECT_EQ (reverb.getSendButton().getLabel(), "Hall");

    // Container (4, 24, 192, 92): rows of 32 with an 8 px gap; an 81 px column, 18 for "A:".
    EXPECT_EQ (reverb.getSendButton().getBounds(), juce::Rectangle<int> (28, 28, 61, 32));
    EXPECT_EQ (reverb.getAddButton().getBounds(), juce::Rectangle<int> (28, 68, 61, 32));
    EXPECT_EQ (reverb.getFader().getBounds(), juce::Rectangle<int> (89, 4, 107, 112));

    struct Case
    {
        int width, buttonX, buttonWidth, faderWidth;
    };
    for (const auto& c : {Case {60, 28, 24, 0}, Case {10, 10, 0, 0}})
    {
        reverb.setSize (c.width, 120);
        EXPECT_EQ (reverb.getAddButton().getX(), c.buttonX) << c.width;
        EXPECT_EQ (reverb.getAddButton().getWidth(), c.buttonWidth) << c.width;
        EXPECT_EQ (reverb.getFader().getWidth(), c.faderWidth) << c.width;
    }
}
} // namespace inspectorsectiontest
