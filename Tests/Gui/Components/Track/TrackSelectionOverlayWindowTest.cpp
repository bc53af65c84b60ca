#include "TrackSelectionOverlayFixture.h"

#include "Platform/Windows/WindowEventQueueDrain.h"

// The overlay over real lanes in a real window, driven with the real pointer through the X
// server: the framework, asking the overlay's hit test, delivers a press on empty lane area
// to the overlay and a press on a clip to the clip view below.

namespace
{
using namespace overlaytest;

class TrackSelectionOverlayWindow : public TrackSelectionOverlayTest
{
protected:
    void SetUp() override
    {
        TrackSelectionOverlayTest::SetUp();
        window.setContentNonOwned (&panel, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return window.getPeer() != nullptr && panel.isShowing(); },
                                              std::chrono::seconds (20)))
            << "the window never showed";
    }

    void TearDown() override
    {
        window.clearContentComponent();
        TrackSelectionOverlayTest::TearDown();
    }

    /** Press at (x, y) of the panel, move through the other points, release at the last. */
    void pressDragRelease (juce::Point<float> from, std::initializer_list<juce::Point<float>> through)
    {
        const auto origin = panel.getScreenPosition();
        const auto move = [&] (juce::Point<float> p)
        {
            test::runXdotool (
                {"mousemove", "--sync", juce::String (origin.x + (int) p.x), juce::String (origin.y + (int) p.y)});
        };
        move (from);
        test::runXdotool ({"mousedown", "1"});
        for (auto p : through)
            move (p);
        test::runXdotool ({"mouseup", "1"});
    }

    platform::WindowEventQueueDrain windowEvents;
    juce::DocumentWindow window {"Time selection", juce::Colours::black, 0};
};

TEST_F (TrackSelectionOverlayWindow, ADragOnEmptyLaneAreaSelectsTheClipsInsideTheRangeOnBothTracks)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";

    // From lane A at 400 (left of a1) to lane B at 4200: a1, a2 and b1 lie inside, b2 not.
    pressDragRelease ({xOf (400), row (0)}, {{xOf (2000), row (0)}, {xOf (4200), row (1)}});
    ASSERT_TRUE (
        test::pumpMessagesUntil ([this] { return ! selectionManager.isSelectingRange(); }, std::chrono::seconds (20)));
    EXPECT_EQ (range(), (SelectionRange {400, 4200}));
    EXPECT_EQ (selectionManager.getSelectedTrackIds(), (std::vector<juce::String> {trackA->getId(), trackB->getId()}));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a1), key (*trackA, *a2), key (*trackB, *b1)}));
}

TEST_F (TrackSelectionOverlayWindow, APressOnAClipReachesTheClipViewAndAClickElsewhereMovesTheCursor)
{
    ASSERT_TRUE (juce::File ("/usr/bin/xdotool").existsAsFile()) << "scripts/setup installs xdotool";
    edit.getEditState().setSelectedEditTool (EditState::kObjectSelectionToolId);

    // On a2 (x 300..500 of lane A): the clip view selects its clip, no range starts.
    pressDragRelease ({xOf (3200), row (0)}, {});
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! clipSelection.getSelectedClipEntries().empty(); },
                                          std::chrono::seconds (20)));
    EXPECT_EQ (selectedKeys(), sortedKeys ({key (*trackA, *a2)}));
    EXPECT_FALSE (range().has_value());

    // Between a1 and a2: the overlay takes it; the click clears the clip selection and moves
    // the edit cursor.
    pressDragRelease ({xOf (2000), row (0)}, {});
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return cursorSample() == 2000; }, std::chrono::seconds (20)));
    EXPECT_TRUE (clipSelection.getSelectedClipEntries().empty());
    EXPECT_FALSE (range().has_value());
}
} // namespace
