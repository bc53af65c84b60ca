/*
 * These tests send mouse, key, focus and visibility events to the overlay controller and read the
 * resulting edits from a recording adapter. An event goes from the fixture to the controller,
 * which maps it with the edit's view and passes it to the editor, and the editor calls the
 * adapter. Most controller tests ask when a running gesture is cancelled and whether a later
 * release could still commit it. Two further groups check the geometry of the preview handle and
 * the order and content of the preview store's notifications.
 */
#include "Gui/Components/Common/ui/CurveEditorOverlayController.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewHandle.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Platform/ViewModifiers.h"

#include "Gui/Components/Common/ui/CurveEditorTestSupport.h"
#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// Helpers and tests in a namespace of their own: the folder builds as unity batches.
namespace curveoverlaytest
{
// The overlay controller between a host component and its editor, on a real edit whose
// view starts at sample 1000 with 8 samples per px; the host is 200 x 40 px.

namespace
{
    using Strings = std::vector<std::string>;

    class OverlayFixture
    {
    public:
        OverlayFixture()
        {
            // With this view a pixel x stands for sample 1000 + 8x, so x 50 is 1400 and x 100 is
            // 1800.
            edit.getEditState().setViewStartSampleF (1000.0);
            edit.getEditState().setSamplesPerPixel (8.0);
            host.setBounds (0, 0, 200, 40);
            // Points at x 50 and x 100, value 0.5 (y 20); a handle at (140, 30).
            CurveEditorAdapter::Series series;
            series.seriesId = "a";
            series.bounds = {0.0f, 0.0f, 200.0f, 40.0f};
            series.points = {{1400, 0.5f}, {1800, 0.5f}};
            series.editablePoints = series.points;
            adapter.series = {series};
            adapter.handle = juce::Rectangle<float> (140.0f, 30.0f, 20.0f, 3.0f);
            // The range of the preview session; it comes back in the log as "beginPreview 1400
            // 1800".
            adapter.operation = CurveEditorAdapter::PreviewOperation {{}, {"a"}, 1400, 1800};
        }

        // Remembers the position because the later drag and release events also carry the place
        // where the button went down.
        void press (juce::Point<float> at, juce::ModifierKeys modifiers = guitest::left)
        {
            pressedAt = at;
            controller.mouseDown (guitest::mouseEvent (host, at, modifiers));
        }
        void drag (juce::Point<float> to)
        {
            controller.mouseDrag (guitest::mouseEvent (host, to, guitest::left, pressedAt));
        }
        void release (juce::Point<float> at)
        {
            controller.mouseUp (guitest::mouseEvent (host, at, guitest::left, pressedAt));
        }

        // Presses inside the handle, which covers x 140 to 160 and y 30 to 33, and drags 18 px up.
        // That is half of the 36 px between value 0 and value 1, so the adapter receives
        // "updatePreview 0.5".
        void startPreviewDrag()
        {
            press ({150.0f, 31.0f});
            drag ({150.0f, 13.0f});
        }

        Edit edit;
        juce::Component host;
        curvetest::RecordingAdapter adapter;
        CurveEditor editor {adapter, CurveEditorPolicy {}, {}};
        bool enabled = true;
        // Declared after the edit, host and editor it is given, so that it is built after them and
        // destroyed before them. The predicate reads the flag at each call, which lets a test
        // switch the host off in the middle of a gesture.
        CurveEditorOverlayController controller {edit, host, editor, [this] { return enabled; }};
        juce::Point<float> pressedAt;
    };

    // What the adapter sees when a drag from startPreviewDrag is cancelled: the session is closed
    // with cancelPreview and there is no commitPreview.
    const Strings cancelledPreview {"beginPreview 1400 1800", "updatePreview 0.5", "cancelPreview"};
} // namespace

// Changing the flag tells the controller nothing by itself. Each case is therefore the first event
// to arrive after it, and any of them must end the gesture.
TEST (CurveEditorOverlayController, DisablingTheHostMidGestureCancelsAtTheNextEvent)
{
    struct Case
    {
        const char* name;
        std::function<void (OverlayFixture&)> nextEvent;
    };
    const Case events[] = {
        {"hitTest", [] (OverlayFixture& f) { EXPECT_FALSE (f.controller.hitTest (150, 31)); }},
        {"paint",
         [] (OverlayFixture& f)
         {
             auto image = guitest::blankImage (200, 40);
             juce::Graphics g (image);
             f.controller.paint (g, curvetest::probeStyle());
         }},
        {"mouseMove",
         [] (OverlayFixture& f) {
             f.controller.mouseMove (guitest::mouseEvent (f.host, {10, 10}, guitest::none));
         }},
        {"mouseDrag",
         [] (OverlayFixture& f) {
             f.drag ({150.0f, 5.0f});
         }},
        {"mouseUp",
         [] (OverlayFixture& f) {
             f.release ({150.0f, 5.0f});
         }},
        {"mouseExit",
         [] (OverlayFixture& f) {
             f.controller.mouseExit (guitest::mouseEvent (f.host, {10, 10}, guitest::left));
         }},
        {"modifierKeysChanged", [] (OverlayFixture& f) { f.controller.modifierKeysChanged (juce::ModifierKeys {}); }},
    };
    for (const auto& event : events)
    {
        // Both kinds of gesture are tried: the preview has already opened a session in the
        // adapter, while the point drag has not yet called it with an edit.
        for (bool preview : {true, false})
        {
            OverlayFixture f;
            if (preview)
                f.startPreviewDrag();
            else
            {
                // Grabs the point at sample 1400. Dragging alone records no edit, so the expected
                // list for this branch is empty.
                f.press ({50.0f, 20.0f});
                f.drag ({70.0f, 29.0f});
            }
            // Without a running gesture the checks below would pass for the wrong reason.
            ASSERT_TRUE (f.editor.hasActiveInteraction()) << event.name;

            f.enabled = false;
            event.nextEvent (f);
            EXPECT_FALSE (f.editor.hasActiveInteraction()) << event.name;

            // Nothing is committed afterwards, enabled again or not.
            f.release ({150.0f, 5.0f});
            f.enabled = true;
            // The second release comes with the host enabled again. It would commit if the gesture
            // had been merely suspended and not ended.
            f.release ({150.0f, 5.0f});
            EXPECT_EQ (f.adapter.edits(), preview ? cancelledPreview : Strings {})
                << event.name << " preview=" << preview;
        }
    }
}

TEST (CurveEditorOverlayController, EscapeIsConsumedOnlyWithAGesture)
{
    OverlayFixture f;
    const juce::KeyPress escape (juce::KeyPress::escapeKey);
    // False leaves the key to other handlers, which matters while there is no gesture to cancel.
    EXPECT_FALSE (f.controller.keyPressed (escape));

    f.startPreviewDrag();
    // Another key neither ends the gesture nor is consumed.
    EXPECT_FALSE (f.controller.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (f.editor.hasActiveInteraction());
    EXPECT_TRUE (f.controller.keyPressed (escape));
    EXPECT_FALSE (f.editor.hasActiveInteraction());
    // The first Escape ended the gesture, so the second one is passed on again.
    EXPECT_FALSE (f.controller.keyPressed (escape));
    EXPECT_EQ (f.adapter.edits(), cancelledPreview);
}

TEST (CurveEditorOverlayController, HidingTheHostOrLosingFocusCancelsThePreview)
{
    for (bool hide : {true, false})
    {
        OverlayFixture f;
        // A JUCE component starts out invisible, so the host has to be shown for the first
        // visibilityChanged to find it visible.
        f.host.setVisible (true);
        f.startPreviewDrag();
        f.controller.visibilityChanged(); // still visible: nothing happens
        EXPECT_TRUE (f.editor.hasActiveInteraction()) << hide;
        if (hide)
        {
            f.host.setVisible (false);
            f.controller.visibilityChanged();
        }
        else
        {
            f.controller.focusLost();
        }
        // A late release after the cancellation must add nothing: the log still ends with
        // cancelPreview.
        f.release ({150.0f, 13.0f});
        EXPECT_EQ (f.adapter.edits(), cancelledPreview) << hide;
    }
}

TEST (CurveEditorOverlayController, MapsWithTheEditsViewAndReadsCommandInRealTime)
{
    OverlayFixture f;
    EXPECT_TRUE (f.controller.isReady());
    ASSERT_TRUE (f.controller.getMapper().has_value());
    EXPECT_EQ (f.controller.getMapper()->getViewStartSample(), 1000);

    // 8 px below the segment between the points: only within reach while Command is held.
    {
        const platform::ViewModifiers::ScopedCurrentOverride noKeys ({});
        // hitTest gets a position but no modifiers, so the controller has to read the Command
        // key's real-time state. The override fixes that state for this block, whatever keys are
        // really held.
        EXPECT_FALSE (f.controller.hitTest (75, 28));
    }
    {
        const platform::ViewModifiers::ScopedCurrentOverride command ({true, false, false});
        EXPECT_TRUE (f.controller.hitTest (75, 28));
    }

    f.press ({50.0f, 20.0f});
    f.drag ({70.0f, 29.0f});
    f.release ({70.0f, 29.0f});
    // x 70 is sample 1000 + 70 * 8 = 1560, and y 29 lies 9 of 36 px above value 0, which is 0.25.
    EXPECT_EQ (f.adapter.edits(), Strings {"movePoint a 1400 1560 0.25"});
}

TEST (CurveEditorOverlayController, WithoutAPredicateOrAWidthNothingReachesTheEditor)
{
    OverlayFixture f;
    // Shares the edit, host and editor of the fixture's controller, which is ready, so the empty
    // predicate alone makes the difference.
    CurveEditorOverlayController noPredicate {f.edit, f.host, f.editor, {}};
    EXPECT_FALSE (noPredicate.isReady());
    EXPECT_FALSE (noPredicate.hitTest (50, 20));

    // A host of zero width has no mapper: no hit, and a running gesture is not cancelled.
    f.press ({50.0f, 20.0f});
    // Done after the press, so that the missing mapper meets a gesture that is already running.
    f.host.setSize (0, 40);
    EXPECT_FALSE (f.controller.getMapper().has_value());
    EXPECT_FALSE (f.controller.hitTest (50, 20));
    EXPECT_TRUE (f.editor.hasActiveInteraction());
}

//==============================================================================
TEST (CurveEditorPreviewHandle, CentredOverTheVisiblePartOfTheSelection)
{
    // The visible part of the selection sets the centre: samples 0 to 2000 are cut to 1000 to
    // 2000, which is x 0 to 100, so a handle 20 px wide starts at x 40. A selection wholly outside
    // the view is centred on the nearer edge, and half of the handle sticks out.
    const auto view = ViewRangeMapper::fromValues (1000.0, 10.0, 200.0f); // samples 1000..3000
    // The lane's origin is deliberately not zero. Neither 30 nor 100 appears in the expected
    // rectangles, so the result is relative to the lane, and its height of 40 is what counts.
    const juce::Rectangle<float> lane {30.0f, 100.0f, 200.0f, 40.0f};
    struct Case
    {
        const char* name;
        ViewRangeMapper mapper;
        int64_t start, end;
        std::optional<juce::Rectangle<float>> expected;
    };
    const Case cases[] = {
        {"inside the view", view, 1500, 2000, juce::Rectangle<float> (65.0f, 34.5f, 20.0f, 3.0f)},
        {"left of the view: centred at x 0", view, 0, 500, juce::Rectangle<float> (-10.0f, 34.5f, 20.0f, 3.0f)},
        {"partly visible", view, 0, 2000, juce::Rectangle<float> (40.0f, 34.5f, 20.0f, 3.0f)},
        {"right of the view: centred at the right edge", view, 4000, 5000,
         juce::Rectangle<float> (190.0f, 34.5f, 20.0f, 3.0f)},
        {"empty selection", view, 1500, 1500, std::nullopt},
        {"reversed selection", view, 2000, 1500, std::nullopt},
        {"invalid mapper", ViewRangeMapper::fromValues (0.0, 10.0, 0.0f), 0, 500, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ (CurveEditorPreviewHandle::buildTimeSelectionHandle (c.mapper, c.start, c.end, lane), c.expected)
            << c.name;

    // A handle 10 px wide and 4 px high, centred at half the lane's height: x is 75 - 5 = 70 and y
    // is 20 - 2 = 18.
    const CurveEditorPreviewHandle::TimeSelectionLayout layout {10.0f, 4.0f, 0.5f};
    EXPECT_EQ (CurveEditorPreviewHandle::buildTimeSelectionHandle (view, 1500, 2000, lane, layout),
               juce::Rectangle<float> (70.0f, 18.0f, 10.0f, 4.0f));
}

//==============================================================================
namespace
{
    // Writes each notification as one line, such as "first: a b". Both listeners of the test share
    // a log, so it also shows the order in which they were called.
    struct StoreListener : CurveEditorPreviewStore::Listener
    {
        explicit StoreListener (std::vector<std::string>& callLog, std::string listenerName)
            : log (callLog), name (std::move (listenerName))
        {
        }

        void curveEditorPreviewStoreChanged (const CurveEditorPreviewStore::SeriesIdSet& changed) override
        {
            std::vector<std::string> ids;
            for (const auto& id : changed)
                ids.push_back (id.toStdString());
            // Sorted so that the text doesn't depend on the order in which the set yields its ids.
            std::sort (ids.begin(), ids.end());
            std::string text = name + ":";
            for (const auto& id : ids)
                text += " " + id;
            log.push_back (text);
            // Runs after the line has been logged, so a change made to the store's listeners here
            // can't hide this listener's own entry.
            if (onChange)
                onChange();
        }

        // A reference, so the vector has to outlive the listener.
        std::vector<std::string>& log;
        std::string name;
        std::function<void()> onChange;
    };
} // namespace

TEST (CurveEditorPreviewStore, NotifiesTheSeriesThatChangedInOrder)
{
    CurveEditorPreviewStore store;
    std::vector<std::string> log;
    StoreListener first (log, "first"), second (log, "second");
    store.addListener (&first);
    store.addListener (&second);
    // Adding a listener twice or adding null has no effect: the log below has one line for each
    // listener and notification.
    store.addListener (&first);
    store.addListener (nullptr);

    // Clearing a store that holds nothing tells nobody.
    store.clear();
    EXPECT_TRUE (log.empty());

    // Setting an empty preview does notify, with no ids, even though the store was empty before
    // and stays so.
    store.setPreviewPoints ({});
    EXPECT_EQ (log, (Strings {"first:", "second:"}));
    EXPECT_FALSE (store.hasPreview());

    log.clear();
    store.setPreviewPoints ({{"a", {{1, 0.5f}}}, {"b", {{2, 0.25f}}}});
    // The new set replaces the old one as a whole. The listeners hear of the ids in either set:
    // "a" because it went, "b" because it was replaced and "c" because it came, although it has no
    // points.
    store.setPreviewPoints ({{"b", {{3, 0.75f}}}, {"c", {}}});
    EXPECT_EQ (log, (Strings {"first: a b", "second: a b", "first: a b c", "second: a b c"}));
    EXPECT_FALSE (store.getPreviewPoints ("a").has_value());
    ASSERT_TRUE (store.getPreviewPoints ("b").has_value());
    EXPECT_EQ (store.getPreviewPoints ("b")->front().sample, 3);
    EXPECT_TRUE (store.hasPreview());

    log.clear();
    store.clear();
    // The second call finds nothing left to clear, so a single pair of lines is expected.
    store.clear();
    EXPECT_EQ (log, (Strings {"first: b c", "second: b c"}));
    EXPECT_FALSE (store.hasPreview());

    // A listener removed during a notification is not called.
    log.clear();
    // "first" is called before "second" and removes it while the same notification is still going
    // round. The line "second: a" must then be missing.
    first.onChange = [&] { store.removeListener (&second); };
    store.setPreviewPoints ({{"a", {}}});
    EXPECT_EQ (log, Strings {"first: a"});
    store.removeListener (&first);
}
} // namespace curveoverlaytest
