#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Gui/Panels/ShotContextPanel.h"
#include "Model/AddVideoToTrackAction.h"
#include "Model/CreateVideoCutAtCursorAction.h"
#include "Model/Edit.h"
#include "Model/EnsureInitialVideoShotAction.h"
#include "Model/MergeVideoShotWithPreviousAction.h"
#include "Model/RenameCurrentVideoShotAction.h"
#include "Model/VideoTrackState.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The "Current shot" box over a real edit at 48 kHz and 24 fps (2000 samples a frame),
// inside a parent that hosts its call-out. Message thread (the test thread).

namespace shotcontextpaneltest
{
class ShotContextPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.setBounds (0, 0, 240, 300);
        parent.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 232, 126);
        // The call-out takes the keyboard focus: its host is on screen.
        parent.addToDesktop (0);
        parent.setVisible (true);
    }

    void TearDown() override { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); }

    /** A video "v" on frames 0..100 with the shots "Intro" (0..50) and "Chase" (50..100). */
    void mountTwoShots()
    {
        AddVideoToTrackAction::Params p;
        p.videoId = "v";
        p.videoFileId = "file-v";
        p.file = juce::File ("/tmp/v.mov");
        p.name = "Reel v";
        p.sourceOutFrame = p.timelineOutFrame = p.sourceDurationFrames = 100;
        ASSERT_TRUE (AddVideoToTrackAction::run (edit, p));
        ASSERT_TRUE (EnsureInitialVideoShotAction::run (edit, "v", "Intro"));
        cursorAtFrame (50);
        ASSERT_TRUE (CreateVideoCutAtCursorAction::run (edit));
        cursorAtFrame (75);
        ASSERT_TRUE (RenameCurrentVideoShotAction::run (edit, "Chase"));
        cursorAtFrame (10);
    }

    void cursorAtFrame (int64_t frame) { edit.getEditState().setCursorSample (frame * 2000); }

    /** Lets the coalesced refresh run. */
    static void settle() { test::runPostedMessages(); }

    std::vector<juce::String> shotNames()
    {
        std::vector<juce::String> names;
        if (auto* video = edit.getVideoTrackState().findVideoById ("v"))
            for (const auto& shot : video->getShots())
                names.push_back (shot->getName());
        return names;
    }

    TextEditTooltip* openCallOut()
    {
        auto& field = panel.getShotNameField();
        // What the panel hears as the field's mouse listener.
        panel.mouseUp (guitest::mouseEvent (field, {5.0f, 5.0f}, guitest::none));
        // The newest box: one dismissed before goes only on a later pass of the loop.
        for (int i = parent.getNumChildComponents(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (parent.getChildComponent (i)))
                return dynamic_cast<TextEditTooltip*> (box->getChildComponent (0));
        return nullptr;
    }

    Edit edit;
    juce::Component parent;
    ShotContextPanel panel {edit};
};

TEST_F (ShotContextPanelTest, WithoutAShotTheFieldIsADisabledGreyPlaceholderThatOpensNothing)
{
    EXPECT_EQ (panel.getTitle(), "Current shot");
    EXPECT_EQ (panel.getNameLabel().getText(), "Name");
    auto& field = panel.getShotNameField();
    EXPECT_TRUE (field.isEmpty());
    EXPECT_FALSE (field.isEnabled());
    EXPECT_EQ (field.getTextToShowWhenEmpty(), "No shot at cursor");
    EXPECT_EQ (openCallOut(), nullptr);

    // Between videos it is the same.
    mountTwoShots();
    cursorAtFrame (150);
    settle();
    EXPECT_TRUE (field.isEmpty());
    EXPECT_FALSE (field.isEnabled());
    EXPECT_EQ (openCallOut(), nullptr);
}

TEST_F (ShotContextPanelTest, TheFieldFollowsTheCursorAfterOnePassOfTheMessageLoop)
{
    mountTwoShots();
    settle();
    auto& field = panel.getShotNameField();
    EXPECT_EQ (field.getText(), "Intro");
    EXPECT_TRUE (field.isEnabled());

    cursorAtFrame (60);
    EXPECT_EQ (field.getText(), "Intro") << "not synchronously";
    settle();
    EXPECT_EQ (field.getText(), "Chase");
}

TEST_F (ShotContextPanelTest, CommittingRenamesTheShotTrimmedAndBlankOrDismissedKeepsIt)
{
    mountTwoShots();
    settle();

    struct Case
    {
        const char* typed; ///< null: dismissed
        const char* expected;
    };
    for (const auto& c : {Case {" Opening ", "Opening"}, Case {"   ", "Opening"}, Case {nullptr, "Opening"}})
    {
        auto* callOut = openCallOut();
        ASSERT_NE (callOut, nullptr);
        EXPECT_EQ (callOut->getValue(), panel.getShotNameField().getText()) << "prefilled with the shown name";
        if (c.typed != nullptr)
            callOut->onCommit (c.typed);
        else
            callOut->onCancel();
        settle();
        EXPECT_EQ (shotNames(), (std::vector<juce::String> {c.expected, "Chase"})) << (c.typed ? c.typed : "dismissed");
        EXPECT_EQ (panel.getShotNameField().getText(), c.expected);
    }
}

TEST_F (ShotContextPanelTest, TheRenameGoesToTheShotTheCallOutOpenedOnEvenAfterTheCursorMoved)
{
    mountTwoShots();
    settle();
    auto* callOut = openCallOut();
    ASSERT_NE (callOut, nullptr);

    cursorAtFrame (60); // onto "Chase" while the call-out is open
    callOut->onCommit ("Opening");
    settle();
    EXPECT_EQ (shotNames(), (std::vector<juce::String> {"Opening", "Chase"}));
    EXPECT_EQ (panel.getShotNameField().getText(), "Chase") << "the field shows the shot at the cursor";

    // A shot that went while the call-out was open is renamed nowhere.
    callOut = openCallOut(); // on "Chase"
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (MergeVideoShotWithPreviousAction::run (edit)); // "Chase" goes into "Opening"
    const auto before = shotNames();
    EXPECT_EQ (before, std::vector<juce::String> {"Opening"});
    callOut->onCommit ("Lost");
    settle();
    EXPECT_EQ (shotNames(), before);
}

TEST_F (ShotContextPanelTest, TheLabelAndFieldSitInTheContainerBelowTheTitle)
{
    // Container (4, 36, 224, 86): label and field 8 px in, 18 and 24 px high, 6 px apart.
    EXPECT_EQ (panel.getNameLabel().getBounds(), juce::Rectangle<int> (12, 44, 208, 18));
    EXPECT_EQ (panel.getShotNameField().getBounds(), juce::Rectangle<int> (12, 68, 208, 24));
    panel.setSize (232, 40);
    EXPECT_EQ (panel.getShotNameField().getHeight(), 0);
}
} // namespace shotcontextpaneltest
