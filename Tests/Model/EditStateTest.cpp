/*
 * Pins down how the edit state keeps its values in a juce::ValueTree: what a new state holds, what
 * getters return when a property is absent or unreadable, what setters clamp, snap or refuse, and
 * which writes can be undone. The fixture reaches the child nodes directly, so a test can write
 * through a setter and inspect the raw property, or plant a raw value and read it through a
 * getter. Later tests cover the selection, the nodes kept per track and their lookup, the edit
 * tools, the import draft and the track hierarchy.
 */
#include "Model/EditState.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Facet = EditState::SelectedClipFacet;
using Kind = EditState::SelectedObject::Kind;

class EditStateTest : public ::testing::Test
{
protected:
    // The returned tree is a handle to the state's own node, so writing to it changes the state.
    // It is invalid when no child has the type.
    juce::ValueTree child (const char* type) { return state.getRoot().getChildWithName (type); }
    juce::ValueTree globals() { return child ("GLOBALS"); }
    juce::ValueTree view() { return child ("VIEW"); }
    juce::ValueTree selectedClipsTree() { return child ("SELECTED_CLIPS"); }
    juce::ValueTree selectedCrossfadesTree() { return child ("SELECTED_CROSSFADES"); }
    juce::ValueTree tracksTree() { return child ("TRACKS"); }

    // Bypasses the setters, so nothing is snapped, clamped or refused. Tests use it to plant a
    // zoom of 1440, a negative zoom or a width of zero.
    void setView (double start, double samplesPerPixel, double width)
    {
        view().setProperty ("viewStartSampleF", start, nullptr);
        view().setProperty ("samplesPerPixel", samplesPerPixel, nullptr);
        view().setProperty ("viewWidthPixels", width, nullptr);
    }

    /** A "SELECTED_CLIP" node as an older writer leaves it: ids only, no facets. */
    void appendBareClipNode (const juce::String& clipId, const juce::String& trackId)
    {
        // Ids are written unchecked, which lets tests plant nodes with an empty id that the
        // state's own setters refuse.
        juce::ValueTree node ("SELECTED_CLIP");
        node.setProperty ("clipId", clipId, nullptr);
        node.setProperty ("clipTrackId", trackId, nullptr);
        selectedClipsTree().appendChild (node, nullptr);
    }

    EditState state;
};

// Counts tree changes by kind. Added to the root it also hears changes in the nodes below, as
// ValueTree passes them up to its parents' listeners.
struct ChangeCounter : juce::ValueTree::Listener
{
    int properties = 0;
    int childrenAdded = 0;
    int childrenRemoved = 0;
    // In order of arrival with repeats kept, so it shows the order in which a setter writes its
    // properties.
    juce::Array<juce::Identifier> changedProperties;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override
    {
        ++properties;
        changedProperties.add (id);
    }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { ++childrenAdded; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { ++childrenRemoved; }
};

// Fills only what the hierarchy tests look at; depth serves to tell two entries with the same id
// apart.
TrackHierarchyTrackInfo info (const juce::String& trackId, int depth = 0)
{
    TrackHierarchyTrackInfo result;
    result.trackId = trackId;
    result.depth = depth;
    return result;
}

//==============================================================================
// Structure and defaults

TEST_F (EditStateTest, TreeHasItsChildrenInOrderAndTheTwoEditTools)
{
    const auto& root = state.getRoot();
    EXPECT_TRUE (root.hasType ("EDIT_STATE"));
    const char* expected[] = {"PROJECT_SETTINGS",    "GLOBALS", "VIEW",       "SELECTED_CLIPS",
                              "SELECTED_CROSSFADES", "TRACKS",  "EDIT_TOOLS", "DEBUG_TIMERS"};
    ASSERT_EQ (root.getNumChildren(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (root.getChild (i).hasType (expected[i])) << expected[i];

    // ValueTree's == asks whether both handles refer to the same node, so these checks prove
    // identity and not just equal content.
    EXPECT_EQ (root.getChild (0), state.getProjectSettings().getRoot());
    EXPECT_EQ (root.getChild (6), state.getEditToolsRoot());
    EXPECT_EQ (root.getChild (7), state.getDebugTimersRoot());
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);
    EXPECT_EQ (selectedCrossfadesTree().getNumChildren(), 0);
    EXPECT_EQ (tracksTree().getNumChildren(), 0);
    EXPECT_EQ (state.getDebugTimersRoot().getNumChildren(), 0);

    const auto tools = state.getEditToolsRoot();
    ASSERT_EQ (tools.getNumChildren(), 2);
    EXPECT_TRUE (tools.getChild (0).hasType ("EDIT_TOOL"));
    EXPECT_EQ (tools.getChild (0)["toolId"].toString(), "objectSelection");
    EXPECT_FALSE ((bool) tools.getChild (0)["selected"]);
    EXPECT_EQ (tools.getChild (1)["toolId"].toString(), "timeSelection");
    EXPECT_TRUE ((bool) tools.getChild (1)["selected"]);
}

TEST_F (EditStateTest, ConstructorWritesGlobalsAndViewInTableOrder)
{
    // Properties are listed in the order they were first set, so this fixes the order in which the
    // constructor writes them.
    const juce::Identifier viewOrder[] = {"viewStartSampleF", "samplesPerPixel", "viewWidthPixels"};
    ASSERT_EQ (view().getNumProperties(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (view().getPropertyName (i), viewOrder[i]);
    // 1440 is no power of two; the initial zoom is a value that setSamplesPerPixel() would have
    // snapped to 1024.
    EXPECT_EQ ((double) view()["samplesPerPixel"], 1440.0);
    EXPECT_EQ ((double) view()["viewWidthPixels"], 1000.0);

    const juce::Identifier globalsOrder[] = {"frameRate",
                                             "sessionStartTimecode",
                                             "projectOutputFormat",
                                             "projectSampleRate",
                                             "bufferSize",
                                             "timelineHeight",
                                             "headerHeight",
                                             "waveformScale",
                                             "insertionFollowsPlayback",
                                             "isLooping",
                                             "soloMode",
                                             "automationMode",
                                             "isPreviewEnabled",
                                             "isAutomationSuspendEnabled",
                                             "hasSelectionRange",
                                             "selectionStartSample",
                                             "selectionEndSample",
                                             "timeSelectionViewAnchor",
                                             "cursorSample",
                                             "projectEndSample",
                                             "hasImportClipDraft",
                                             "importClipSourcePath",
                                             "importClipSampleIn",
                                             "importClipSampleOut",
                                             "importClipSampleRate",
                                             "trackHierarchyRevision",
                                             "videoTrackRevision",
                                             "trackFormatRevision",
                                             "trackNameRevision"};
    // Checking the count first keeps the loop in range and makes an added property fail the test
    // until it is listed here.
    ASSERT_EQ (globals().getNumProperties(), (int) std::size (globalsOrder));
    for (int i = 0; i < (int) std::size (globalsOrder); ++i)
        EXPECT_EQ (globals().getPropertyName (i), globalsOrder[i]) << i;

    EXPECT_TRUE (globals()["frameRate"].isDouble());
    // Sample positions need 64 bits: at 48000 Hz a 32-bit int runs out after about twelve hours.
    EXPECT_TRUE (globals()["cursorSample"].isInt64());
    EXPECT_TRUE (globals()["importClipSampleRate"].isDouble());
    EXPECT_EQ (globals()["automationMode"].toString(), "Read");
    EXPECT_EQ (globals()["projectOutputFormat"].toString(), "Stereo");
}

TEST_F (EditStateTest, NewStateReadsTheConstructorValues)
{
    EXPECT_EQ (state.getFrameRate(), 24.0f);
    EXPECT_EQ (state.getSessionStartTimecode(), "00:00:00:00");
    EXPECT_EQ (state.getProjectSampleRate(), 48000.0);
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (state.getBufferSize(), 512);
    EXPECT_EQ (state.getTimelineHeight(), 20);
    EXPECT_EQ (state.getHeaderHeight(), 90);
    EXPECT_EQ (state.getWaveformScale(), 1.0f);
    EXPECT_EQ (state.getSamplesPerPixel(), 1440.0);
    EXPECT_EQ (state.getViewWidthPixels(), 1000.0f);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
    EXPECT_EQ (state.getCursorSample(), 0);
    EXPECT_EQ (state.getProjectEndSample(), 0);
    EXPECT_FALSE (state.hasSelectionRange());
    // Both samples exist and are 0, but without the flag there is no range.
    EXPECT_FALSE (state.getSelectionRange().has_value());
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::None);
    EXPECT_TRUE (state.getInsertionFollowsPlayback());
    EXPECT_FALSE (state.getIsLooping());
    EXPECT_EQ (state.getSoloMode(), EditState::SoloMode::Additive);
    EXPECT_TRUE (state.getIsAutomationSuspendEnabled());
    EXPECT_FALSE (state.getIsAutomationPreviewEnabled());
    EXPECT_EQ (state.getAutomationMode(), AutomationMode::Read);
    EXPECT_EQ (state.getSelectedEditTool(), "timeSelection");
    EXPECT_EQ (state.getSelectedEditTool(), EditState::kTimeSelectionToolId);
    EXPECT_FALSE (state.getImportClipDraft().has_value());
    EXPECT_TRUE (state.getTrackHierarchyTrackInfosInDisplayOrder().empty());
    // The revisions start at 0 and go up with each change they announce.
    EXPECT_EQ ((int) globals()[EditState::kTrackHierarchyRevisionId], 0);
    EXPECT_EQ ((int) globals()[EditState::kVideoTrackRevisionId], 0);
}

TEST_F (EditStateTest, AbsentPropertiesReadTheGettersOwnDefaults)
{
    // The nodes stay and lose their values, so from here on each getter has to supply its own
    // fallback.
    globals().removeAllProperties (nullptr);
    view().removeAllProperties (nullptr);

    // These differ from the constructor's values.
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    EXPECT_EQ (state.getSamplesPerPixel(), 1.0);
    EXPECT_EQ (state.getViewWidthPixels(), 1.0f);

    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
    EXPECT_EQ (state.getViewStartSample(), 0);
    // One pixel at one sample per pixel gives a view of one sample, so the end below is 0 + 1.
    EXPECT_EQ (state.getViewLengthSamples(), 1);
    EXPECT_EQ (state.getViewEndSample(), 1);
    // Half a pixel is 0.5 samples, which rounds away from zero to 1.
    EXPECT_EQ (state.mapPixelToSample (0.5f), 1);
    EXPECT_EQ (state.getSessionStartTimecode(), "00:00:00:00");
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::Stereo);
    EXPECT_EQ (state.getProjectSampleRate(), 48000.0);
    EXPECT_EQ (state.getBufferSize(), 512);
    EXPECT_EQ (state.getTimelineHeight(), 20);
    EXPECT_EQ (state.getHeaderHeight(), 90);
    EXPECT_EQ (state.getWaveformScale(), 1.0f);
    EXPECT_TRUE (state.getInsertionFollowsPlayback());
    EXPECT_FALSE (state.getIsLooping());
    EXPECT_EQ (state.getSoloMode(), EditState::SoloMode::Additive);
    EXPECT_EQ (state.getAutomationMode(), AutomationMode::Read);
    EXPECT_FALSE (state.getIsAutomationPreviewEnabled());
    EXPECT_TRUE (state.getIsAutomationSuspendEnabled());
    EXPECT_FALSE (state.hasSelectionRange());
    EXPECT_EQ (state.getSelectionStartSample(), 0);
    EXPECT_EQ (state.getSelectionEndSample(), 0);
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::None);
    EXPECT_EQ (state.getCursorSample(), 0);
    EXPECT_EQ (state.getProjectEndSample(), 0);
    EXPECT_FALSE (state.getImportClipDraft().has_value());

    // The revision counters start again from absent.
    state.bumpVideoTrackRevision();
    // An absent revision counts as 0, so the first bump writes 1 even for an empty list.
    state.setTrackHierarchyTrackInfos ({});
    EXPECT_EQ ((int) globals()[EditState::kVideoTrackRevisionId], 1);
    EXPECT_EQ ((int) globals()[EditState::kTrackHierarchyRevisionId], 1);

    // Without a frame rate the timecode is checked at 25 fps.
    EXPECT_TRUE (state.setSessionStartTimecode ("01:00:00:24"));
}

TEST (EditStateIds, StaticIdentifiersNameTheirProperties)
{
    // These texts are the property names inside the tree. Changing one would leave values stored
    // under the old name unread.
    EXPECT_EQ (EditState::kWaveformScaleId.toString(), "waveformScale");
    EXPECT_EQ (EditState::kTrackHierarchyRevisionId.toString(), "trackHierarchyRevision");
    EXPECT_EQ (EditState::kVideoTrackRevisionId.toString(), "videoTrackRevision");
    EXPECT_EQ (EditState::kClipGainVisibleId.toString(), "clipGainVisible");
    EXPECT_EQ (EditState::kObjectSelectionToolId, "objectSelection");
    EXPECT_EQ (EditState::kTimeSelectionToolId, "timeSelection");
}

//==============================================================================
// View

TEST_F (EditStateTest, SamplesPerPixelSnapsToPowersOfTwoWithinLimits)
{
    // The exponent is rounded, not the value: log2 of 1440 is about 10.49 and gives 1024, while
    // 1500 has about 10.55 and gives 2048. The result stays between 2^-4 and 2^18, so 0.02 ends at
    // 0.0625 and infinity at 262144.
    const std::pair<double, double> cases[] = {
        {3.0, 4.0},
        {0.02, 0.0625},
        {1000000.0, 262144.0},
        {1440.0, 1024.0},
        {1500.0, 2048.0},
        {1.0, 1.0},
        {0.0625, 0.0625},
        {262144.0, 262144.0},
        {std::exp2 (2.5), 8.0},   // a half in log terms rounds away from zero...
        {std::exp2 (-1.5), 0.25}, // ...on both sides of 1
        {std::exp2 (10.5), 2048.0},
        {std::numeric_limits<double>::infinity(), 262144.0},
    };
    for (const auto& [value, expected] : cases)
    {
        state.setSamplesPerPixel (value);
        EXPECT_EQ (state.getSamplesPerPixel(), expected) << value;
    }

    // A known value to start from: zero, negatives and NaN must leave it alone instead of being
    // clamped to the lower limit.
    state.setSamplesPerPixel (64.0);
    for (const auto ignored : {0.0, -1.0, -1000.0, std::numeric_limits<double>::quiet_NaN()})
    {
        state.setSamplesPerPixel (ignored);
        EXPECT_EQ (state.getSamplesPerPixel(), 64.0) << ignored;
    }
}

TEST_F (EditStateTest, ViewStartIsClampedAtZeroAndRoundsHalvesAwayFromZero)
{
    state.setViewStartSampleF (-20.0);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);

    // The fraction is kept in storage and rounded only when the whole sample is asked for.
    state.setViewStartSampleF (2.5);
    EXPECT_EQ (state.getViewStartSampleF(), 2.5);
    EXPECT_EQ (state.getViewStartSample(), 3);
    state.setViewStartSampleF (1.4999);
    EXPECT_EQ (state.getViewStartSample(), 1);

    view().setProperty ("viewStartSampleF", -2.5, nullptr); // only reachable by writing the tree
    EXPECT_EQ (state.getViewStartSample(), -3);

    // NaN is ignored and the old start stays, whereas a negative start is accepted and becomes 0.
    state.setViewStartSampleF (100.0);
    state.setViewStartSampleF (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (state.getViewStartSampleF(), 100.0);
}

TEST_F (EditStateTest, ViewWidthIgnoresNonPositiveValues)
{
    state.setViewWidthPixels (800.0f);
    EXPECT_EQ (state.getViewWidthPixels(), 800.0f);
    // Unlike a negative view start, a width of zero or less is dropped and not clamped.
    state.setViewWidthPixels (0.0f);
    state.setViewWidthPixels (-5.0f);
    EXPECT_EQ (state.getViewWidthPixels(), 800.0f);
}

TEST_F (EditStateTest, SetViewRangeFitsTheRangeIntoTheWidth)
{
    state.setViewRange (-100, 1900);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 2.0); // (1900 + 100) / 1000, from the start passed in

    // The end lies before the start, so the length is raised to one sample instead of going
    // negative.
    state.setViewRange (500, 400); // at least one sample: 1/1000 snaps to 2^-10, clamped
    EXPECT_EQ (state.getViewStartSampleF(), 500.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 0.0625);

    // log2 of 2800 is about 11.45, so the exponent rounds to 11. The view then shows 2048000 of
    // the 2800000 samples asked for.
    state.setViewRange (48000, 48000 + 2800 * 1000); // 2800 per pixel snaps down
    EXPECT_EQ (state.getViewStartSampleF(), 48000.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 2048.0);

    // Extreme positions neither overflow nor escape the limits.
    state.setViewRange (std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    // The distance between these two positions does not fit into int64_t, yet the result is simply
    // the largest zoom and a start of 0.
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 262144.0);
    // A reversed range again, this time with the largest possible start; its length counts as one
    // sample.
    state.setViewRange (std::numeric_limits<int64_t>::max(), 0);
    EXPECT_EQ (state.getSamplesPerPixel(), 0.0625);
}

TEST_F (EditStateTest, SetViewRangeUsesWidthOneWhenAbsentAndNothingForAStoredNonPositiveWidth)
{
    // With the property gone the width reads as 1, so 1000 samples per pixel snap to 1024.
    view().removeProperty ("viewWidthPixels", nullptr);
    state.setViewRange (10, 1010);
    EXPECT_EQ (state.getViewStartSampleF(), 10.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 1024.0);

    // A stored width of zero or less is not the same as an absent one: the call then changes
    // neither start nor zoom.
    for (const auto width : {0.0, -3.0})
    {
        setView (7.0, 16.0, width);
        state.setViewRange (100, 200);
        EXPECT_EQ (state.getViewStartSampleF(), 7.0) << width;
        EXPECT_EQ (state.getSamplesPerPixel(), 16.0) << width;
    }
}

TEST_F (EditStateTest, ViewLengthAndEndFollowZoomAndWidth)
{
    EXPECT_EQ (state.getViewLengthSamples(), 1440 * 1000);
    state.setViewStartSampleF (10.5);
    // The start is rounded before the length is added: 10.5 becomes 11.
    EXPECT_EQ (state.getViewEndSample(), 11 + 1440 * 1000);

    setView (0.0, 0.0625, 7.0); // 0.4375 rounds to 0, and a view is at least one sample
    EXPECT_EQ (state.getViewLengthSamples(), 1);
    setView (0.0, 0.0625, 40.0);
    EXPECT_EQ (state.getViewLengthSamples(), 3); // 2.5 rounds away from zero

    // A view without width still has a length of one sample, so its end is 5 + 1.
    setView (5.0, 2.0, 0.0);
    EXPECT_EQ (state.getViewLengthSamples(), 1);
    EXPECT_EQ (state.getViewEndSample(), 6);
    // A negative zoom gets the same minimum and never yields a negative length.
    setView (5.0, -2.0, 100.0);
    EXPECT_EQ (state.getViewLengthSamples(), 1);
}

TEST_F (EditStateTest, ZoomStepsOnePowerOfTwoAroundTheAnchor)
{
    setView (0.0, 1024.0, 1000.0);
    // A positive factor zooms out and a negative one zooms in; 0.1 doubles the samples per pixel
    // just as 3.0 does below.
    state.zoom (0.1f, 48000);
    EXPECT_EQ (state.getSamplesPerPixel(), 2048.0);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0); // 48000 - 1024000, clamped

    setView (0.0, 1024.0, 1000.0);
    state.zoom (-1.0f, 48000);
    EXPECT_EQ (state.getSamplesPerPixel(), 512.0);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0); // 48000 - 256000, clamped

    setView (0.0, 2.0, 1000.0);
    state.zoom (-25.0f, 48000); // the size of the factor does not matter
    EXPECT_EQ (state.getSamplesPerPixel(), 1.0);
    // Half the view is 500 pixels at 1 sample each, so the start is 48000 - 500.
    EXPECT_EQ (state.getViewStartSampleF(), 47500.0); // the anchor sits mid-view

    setView (0.0, 2.0, 1000.0);
    state.zoom (3.0f, 1000000);
    EXPECT_EQ (state.getSamplesPerPixel(), 4.0);
    // 1000000 - 4 * 500, with the new zoom and not the old one.
    EXPECT_EQ (state.getViewStartSampleF(), 998000.0);

    // A stored zoom that is no power of two doubles, then snaps.
    setView (0.0, 1440.0, 1000.0);
    state.zoom (1.0f, 10000000);
    // The start is worked out from the doubled 2880, before the snap to 2048: 10000000 - 1440000 =
    // 8560000.
    EXPECT_EQ (state.getViewStartSampleF(), 10000000.0 - 2880.0 * 500.0);
    EXPECT_EQ (state.getSamplesPerPixel(), 2048.0);
}

TEST_F (EditStateTest, ZoomDoesNothingAtTheLimitsOrWithoutAFactorOrView)
{
    ChangeCounter counter;
    state.getRoot().addListener (&counter);

    setView (123.0, 262144.0, 1000.0);
    counter.properties = 0;
    state.zoom (1.0f, 48000);
    // At the lower limit a further zoom in has nowhere to go. A factor of zero has no direction,
    // and neither has NaN.
    setView (123.0, 0.0625, 1000.0);
    counter.properties = 0;
    state.zoom (-1.0f, 48000);
    state.zoom (0.0f, 48000);
    state.zoom (std::numeric_limits<float>::quiet_NaN(), 48000);
    EXPECT_EQ (counter.properties, 0);

    setView (123.0, 4.0, 0.0);
    counter.properties = 0;
    state.zoom (1.0f, 48000);
    // With negative samples per pixel there is no view to zoom, so the stored value is left as it
    // is.
    setView (123.0, -4.0, 1000.0);
    counter.properties = 0;
    state.zoom (1.0f, 48000);
    EXPECT_EQ (counter.properties, 0);

    // The state outlives this local listener, so it has to be detached before the test ends.
    state.getRoot().removeListener (&counter);
}

TEST_F (EditStateTest, MapPixelToSampleClampsIntoTheView)
{
    setView (100.0, 2.0, 1000.0);
    // Pixels left of the view map to its start, and pixels beyond the width to its end: 1000
    // pixels at 2 samples after 100. NaN counts as the left edge.
    EXPECT_EQ (state.mapPixelToSample (-5.0f), 100);
    EXPECT_EQ (state.mapPixelToSample (2000.0f), 100 + 2000);
    EXPECT_EQ (state.mapPixelToSample (10.0f), 120);
    EXPECT_EQ (state.mapPixelToSample (std::numeric_limits<float>::quiet_NaN()), 100);

    // Rounding comes after the pixel offset is added to the fractional start, not before.
    setView (10.5, 0.5, 1000.0);
    EXPECT_EQ (state.mapPixelToSample (0.0f), 11);  // 10.5 rounds away from zero
    EXPECT_EQ (state.mapPixelToSample (0.75f), 11); // 10.875

    setView (10.5, 2.0, 0.0);
    EXPECT_EQ (state.mapPixelToSample (50.0f), 11); // no view: the rounded start
    // A zoom of zero is treated like a width of zero.
    setView (10.5, 0.0, 100.0);
    EXPECT_EQ (state.mapPixelToSample (50.0f), 11);
}

//==============================================================================
// Project-facing values

TEST_F (EditStateTest, SessionStartTimecodeIsStoredOnlyWhenItParses)
{
    // A refused text returns false and leaves the stored timecode unchanged.
    EXPECT_FALSE (state.setSessionStartTimecode ("no digits"));
    EXPECT_FALSE (state.setSessionStartTimecode (""));
    EXPECT_EQ (state.getSessionStartTimecode(), "00:00:00:00");

    EXPECT_TRUE (state.setSessionStartTimecode ("10:00:00:00"));
    EXPECT_EQ (state.getSessionStartTimecode(), "10:00:00:00");
    EXPECT_TRUE (state.setSessionStartTimecode ("1h 2m"));
    // The setter uses the parser only as a check, so readers of this value have to parse free text
    // and not just the colon form.
    EXPECT_EQ (state.getSessionStartTimecode(), "1h 2m"); // stored as typed

    // With a frame rate the parser refuses, nothing is accepted.
    state.setFrameRate (0.0f);
    // A similar timecode was accepted above; the difference is the rate of 0, which setFrameRate()
    // stores without complaint.
    EXPECT_FALSE (state.setSessionStartTimecode ("01:00:00:00"));
    EXPECT_EQ (state.getSessionStartTimecode(), "1h 2m");
}

TEST_F (EditStateTest, OutputFormatIsStoredAsItsToken)
{
    state.setProjectOutputFormat (ChannelsFormat::Mono);
    EXPECT_EQ (globals()["projectOutputFormat"].toString(), "Mono");
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::Mono);
    state.setProjectOutputFormat (ChannelsFormat::SevenOne);
    EXPECT_EQ (globals()["projectOutputFormat"].toString(), "SevenOne");
    // A value outside the enum is written as "Mono", while an unknown text read from the tree
    // gives Stereo. The two fallbacks differ.
    state.setProjectOutputFormat ((ChannelsFormat) 12);
    EXPECT_EQ (globals()["projectOutputFormat"].toString(), "Mono");

    globals().setProperty ("projectOutputFormat", "FiveOne", nullptr);
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::FiveOne);
    // The number behind the enumerator is fixed as well, so reordering the enum would fail here.
    EXPECT_EQ ((int) state.getProjectOutputFormat(), 5);
    globals().setProperty ("projectOutputFormat", "Surround", nullptr);
    EXPECT_EQ (state.getProjectOutputFormat(), ChannelsFormat::Stereo);
}

TEST_F (EditStateTest, NumericSettersGuardTheirRanges)
{
    // One good value followed by three that must be ignored; the getter still returns the good
    // one.
    state.setProjectSampleRate (44100.0);
    state.setProjectSampleRate (0.0);
    state.setProjectSampleRate (-48000.0);
    state.setProjectSampleRate (std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (state.getProjectSampleRate(), 44100.0);

    // Zero and negative sizes are ignored in the same way.
    state.setBufferSize (256);
    state.setBufferSize (0);
    state.setBufferSize (-64);
    EXPECT_EQ (state.getBufferSize(), 256);

    state.setProjectEndSample (96000);
    EXPECT_EQ (state.getProjectEndSample(), 96000);
    // The end sample is clamped to 0 instead, so a negative value does replace the old one.
    state.setProjectEndSample (-5);
    EXPECT_EQ (state.getProjectEndSample(), 0);

    // Stored unchanged, whatever the value.
    state.setFrameRate (23.976f);
    // Widening a float to a double is exact, so an exact comparison is right here.
    EXPECT_EQ ((double) globals()["frameRate"], (double) 23.976f);
    EXPECT_EQ (state.getFrameRate(), 23.976f);
    state.setTimelineHeight (-3);
    EXPECT_EQ (state.getTimelineHeight(), -3);
    state.setHeaderHeight (0);
    EXPECT_EQ (state.getHeaderHeight(), 0);
    state.setWaveformScale (3.5f);
    EXPECT_EQ (state.getWaveformScale(), 3.5f);
    // The cursor may stand before the start of the session; only the project end is held at 0 or
    // above.
    state.setCursorSample (-480);
    EXPECT_EQ (state.getCursorSample(), -480);
    // 2^40 does not fit into 32 bits, so a narrowing anywhere on the way in or out would show.
    const auto farAway = int64_t (1) << 40;
    state.setCursorSample (farAway);
    EXPECT_EQ (state.getCursorSample(), farAway);
    EXPECT_TRUE (globals()["cursorSample"].isInt64());
}

//==============================================================================
// Cursor, time selection and switches

TEST_F (EditStateTest, SelectionRangeIsOrderedAndClearingKeepsTheSamples)
{
    // Set to something other than None so that the reset further down is a real change. Writing
    // None over None would not notify, and only three changes would arrive.
    state.setTimeSelectionViewAnchor (EditState::TimeSelectionViewAnchor::SelectionEnd);
    ChangeCounter counter;
    auto globalsTree = globals(); // listeners belong to the tree object they were added to
    globalsTree.addListener (&counter);

    // The ends are given in reverse and are stored as 100 and 900.
    state.setSelectionRange (900, 100);
    // The flag is written before the samples. ValueTree calls listeners during the write, so one
    // that reacts to the flag still reads the old samples.
    const juce::Identifier order[] = {"hasSelectionRange", "selectionStartSample", "selectionEndSample",
                                      "timeSelectionViewAnchor"};
    ASSERT_EQ (counter.changedProperties.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (counter.changedProperties[i], order[i]);

    EXPECT_TRUE (state.hasSelectionRange());
    EXPECT_EQ (state.getSelectionRange(), (SelectionRange {100, 900}));
    EXPECT_EQ (state.getSelectionStartSample(), 100);
    EXPECT_EQ (state.getSelectionEndSample(), 900);
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::None);

    // Gives clearSelectionRange() an anchor to reset, as setSelectionRange() has just put it back
    // to None.
    state.setTimeSelectionViewAnchor (EditState::TimeSelectionViewAnchor::SelectionStart);
    state.clearSelectionRange();
    EXPECT_FALSE (state.hasSelectionRange());
    EXPECT_FALSE (state.getSelectionRange().has_value());
    EXPECT_EQ (state.getSelectionStartSample(), 100);
    EXPECT_EQ (state.getSelectionEndSample(), 900);
    EXPECT_EQ (state.getTimeSelectionViewAnchor(), EditState::TimeSelectionViewAnchor::None);

    // Stored unordered by another writer: the range is ordered, the raw values are not.
    globals().setProperty ("hasSelectionRange", true, nullptr);
    // The cast picks the 64-bit constructor of juce::var; a plain 500 would be stored as an int.
    globals().setProperty ("selectionStartSample", juce::var ((juce::int64) 500), nullptr);
    globals().setProperty ("selectionEndSample", juce::var ((juce::int64) 200), nullptr);
    // Ordering happens again on reading, so code that takes the two samples one by one has to
    // order them itself.
    EXPECT_EQ (state.getSelectionRange(), (SelectionRange {200, 500}));
    EXPECT_EQ (state.getSelectionStartSample(), 500);

    globalsTree.removeListener (&counter);
}

TEST_F (EditStateTest, StoredAnchorAndModeTextsOutsideTheirValuesReadAsDefaults)
{
    // The anchor is stored as a number. Values outside the enum, such as 3 and -1, read as None.
    for (const auto& [stored, expected] : {std::pair {1, EditState::TimeSelectionViewAnchor::SelectionStart},
                                           {2, EditState::TimeSelectionViewAnchor::SelectionEnd},
                                           {3, EditState::TimeSelectionViewAnchor::None},
                                           {-1, EditState::TimeSelectionViewAnchor::None}})
    {
        globals().setProperty ("timeSelectionViewAnchor", stored, nullptr);
        EXPECT_EQ (state.getTimeSelectionViewAnchor(), expected) << stored;
    }

    // The match is exact and respects case: "touch" is unknown and therefore Read, just like
    // "Write" or an empty text.
    for (const auto& [text, expected] : {std::pair {"Read", AutomationMode::Read},
                                         {"Latch", AutomationMode::Latch},
                                         {"Touch", AutomationMode::Touch},
                                         {"touch", AutomationMode::Read},
                                         {"", AutomationMode::Read},
                                         {"Write", AutomationMode::Read}})
    {
        globals().setProperty ("automationMode", text, nullptr);
        EXPECT_EQ (state.getAutomationMode(), expected) << text;
    }

    // The writing side has the same fallback, so an enum value out of range is stored as "Read"
    // and not as an unknown text.
    for (const auto& [mode, text] : {std::pair {AutomationMode::Touch, "Touch"},
                                     {AutomationMode::Latch, "Latch"},
                                     {AutomationMode::Read, "Read"},
                                     {(AutomationMode) 7, "Read"},
                                     {(AutomationMode) -1, "Read"}})
    {
        state.setAutomationMode (mode);
        EXPECT_EQ (globals()["automationMode"].toString(), text) << (int) mode;
    }
}

TEST_F (EditStateTest, SwitchesAreReadBackAsWritten)
{
    // Each switch is set to the opposite of its initial value, so a setter that did nothing would
    // be noticed.
    state.setInsertionFollowsPlayback (false);
    state.setIsLooping (true);
    state.setSoloMode (EditState::SoloMode::Exclusive);
    state.setIsAutomationPreviewEnabled (true);
    state.setIsAutomationSuspendEnabled (false);

    EXPECT_FALSE (state.getInsertionFollowsPlayback());
    EXPECT_TRUE (state.getIsLooping());
    EXPECT_EQ (state.getSoloMode(), EditState::SoloMode::Exclusive);
    // Solo mode is stored as its number, unlike the automation mode, which is stored as text.
    EXPECT_EQ ((int) globals()["soloMode"], 1);
    EXPECT_TRUE (state.getIsAutomationPreviewEnabled());
    EXPECT_FALSE (state.getIsAutomationSuspendEnabled());
}

TEST_F (EditStateTest, WritingAnUnchangedValueNotifiesNobody)
{
    ChangeCounter counter;
    state.getRoot().addListener (&counter);

    state.setFrameRate (24.0f);
    // 1440 * 0.9 is 1296, whose nearest power of two by exponent is 1024. The stored 1440 differs,
    // so this one write notifies.
    state.setSamplesPerPixel (1440.0 * 0.9); // snaps to 1024: a change
    EXPECT_EQ (counter.properties, 1);
    state.setSamplesPerPixel (1000.0); // snaps to 1024 again
    // From here each call repeats the value already stored, and ValueTree stays silent when a
    // value does not change.
    state.setCursorSample (0);
    state.setProjectOutputFormat (ChannelsFormat::Stereo);
    state.setAutomationMode (AutomationMode::Read);
    state.setSelectedEditTool ("timeSelection");
    EXPECT_EQ (counter.properties, 1);

    state.getRoot().removeListener (&counter);
}

TEST_F (EditStateTest, SettersRecordIntoTheUndoManagerTheyAreGiven)
{
    juce::UndoManager undoManager;

    // Written without an undo manager; these two values are what the undo below has to return to.
    state.setFrameRate (30.0f);
    state.setCursorSample (1000);
    EXPECT_FALSE (undoManager.canUndo()); // without one, nothing is recorded

    // The five setters that follow share this transaction, so a single undo reverts them together.
    undoManager.beginNewTransaction();
    state.setFrameRate (25.0f, &undoManager);
    state.setCursorSample (48000, &undoManager);
    state.setSelectionRange (10, 20, &undoManager);
    state.setSamplesPerPixel (64.0, &undoManager);
    state.setAutomationMode (AutomationMode::Touch, &undoManager);
    ASSERT_TRUE (undoManager.canUndo());

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getFrameRate(), 30.0f);
    EXPECT_EQ (state.getCursorSample(), 1000);
    EXPECT_FALSE (state.hasSelectionRange());
    // Undo restores the raw 1440 without passing through the snapping setter.
    EXPECT_EQ (state.getSamplesPerPixel(), 1440.0);
    EXPECT_EQ (state.getAutomationMode(), AutomationMode::Read);

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (state.getFrameRate(), 25.0f);
    EXPECT_EQ (state.getCursorSample(), 48000);
    EXPECT_EQ (state.getSelectionRange(), (SelectionRange {10, 20}));
    EXPECT_EQ (state.getSamplesPerPixel(), 64.0);
    EXPECT_EQ (state.getAutomationMode(), AutomationMode::Touch);

    // A range change and a zoom both write start and zoom. In one transaction, one undo goes back
    // past both to 64 samples per pixel.
    undoManager.beginNewTransaction();
    state.setViewRange (4800, 4800 + 128 * 1000, &undoManager);
    state.zoom (1.0f, 0, &undoManager);
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getSamplesPerPixel(), 64.0);
    EXPECT_EQ (state.getViewStartSampleF(), 0.0);
}

//==============================================================================
// Clip selection

TEST_F (EditStateTest, NodeWithoutFacetsIsASelectedClipBody)
{
    appendBareClipNode ("c1", "t1");

    const auto entries = state.getSelectedClipEntries();
    ASSERT_EQ (entries.size(), 1u);
    // The three flags after the ids stand for the body, the fade-in and the fade-out.
    EXPECT_EQ (entries[0], (EditState::SelectedClipEntry {"c1", "t1", true, false, false}));
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::Clip));
    EXPECT_FALSE (state.isClipFacetSelected ("c1", "t1", Facet::FadeIn));
    EXPECT_EQ (state.getSelectedClips(), (std::vector<EditState::SelectedClip> {{"c1", "t1"}}));
    EXPECT_TRUE (EditState::hasAnySelectedFacet (state.getSelectedClipEntry ("c1", "t1")));
    // An invalid tree counts as nothing selected, so the result of a failed lookup can be passed
    // straight in.
    EXPECT_FALSE (EditState::hasAnySelectedFacet (juce::ValueTree()));
}

TEST_F (EditStateTest, DeselectingAFadeOfABareNodeKeepsTheBodySelected)
{
    appendBareClipNode ("c1", "t1");
    // The body of such a node is selected only because the flags are missing. Writing a fade flag
    // must not lose that.
    state.setClipFacetSelected ("c1", "t1", Facet::FadeIn, false);
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::Clip));

    appendBareClipNode ("c2", "t1");
    state.clearFadeSelectionForClip ("c2", "t1");
    EXPECT_TRUE (state.isClipFacetSelected ("c2", "t1", Facet::Clip));

    // Without the body nothing is left selected, so the node goes as well.
    state.clearClipSelectionForClip ("c2", "t1");
    EXPECT_FALSE (state.getSelectedClipEntry ("c2", "t1").isValid());
}

TEST_F (EditStateTest, BodyAndFadesExcludeEachOtherButFadesCombine)
{
    state.addSelectedClip ({"c1", "t1"});
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::Clip));

    // Selecting a fade takes the body out of the selection, as both share one node per clip and
    // track.
    state.setClipFacetSelected ("c1", "t1", Facet::FadeIn, true);
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::FadeIn));
    EXPECT_FALSE (state.isClipFacetSelected ("c1", "t1", Facet::Clip));

    state.setClipFacetSelected ("c1", "t1", Facet::FadeOut, true);
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::FadeIn));
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::FadeOut));
    // This list holds clips whose body is selected; a clip with only fades selected shows up in
    // the entries instead.
    EXPECT_TRUE (state.getSelectedClips().empty());

    // The opposite direction: selecting the body drops both fades.
    state.setClipFacetSelected ("c1", "t1", Facet::Clip, true);
    EXPECT_EQ (state.getSelectedClipEntries(),
               (std::vector<EditState::SelectedClipEntry> {{"c1", "t1", true, false, false}}));
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 1); // still one node

    // Any facet value above 1 is the fade-out.
    state.setClipFacetSelected ("c1", "t1", (Facet) 5, true);
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::FadeOut));
    // Reading maps such values in the same way, so 9 finds what was written as 5.
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", (Facet) 9));
}

TEST_F (EditStateTest, DeselectingRemovesEmptyNodesAndCreatesNone)
{
    state.setClipFacetSelected ("c1", "t1", Facet::FadeOut, true);
    // Turning off the last flag removes the node, so deselected clips do not pile up in the tree.
    state.setClipFacetSelected ("c1", "t1", Facet::FadeOut, false);
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);

    // Deselecting something that was never selected must not create a node on the way.
    state.setClipFacetSelected ("c2", "t1", Facet::Clip, false);
    state.setClipFacetSelected ("c2", "t1", Facet::FadeIn, false);
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);

    // Both ids are needed to name a clip; if either is empty the call does nothing.
    state.setClipFacetSelected ("", "t1", Facet::Clip, true);
    state.setClipFacetSelected ("c3", "", Facet::Clip, true);
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);
    EXPECT_FALSE (state.getOrCreateSelectedClipEntry ("", "t1").isValid());
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);

    // Creating an entry is not selecting: the new node has every facet false.
    auto node = state.getOrCreateSelectedClipEntry ("c4", "t1");
    // Asking again returns the same node and does not add a second one.
    EXPECT_EQ (node, state.getOrCreateSelectedClipEntry ("c4", "t1"));
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 1);
    EXPECT_FALSE (EditState::hasAnySelectedFacet (node));
    EXPECT_TRUE (state.getSelectedClipEntries().empty());
}

TEST_F (EditStateTest, ClearingHelpersRemoveNodesWhenNothingStaysSelected)
{
    // One clip for each situation: both fades selected, only the body, and only one fade.
    state.setSelectedClipEntries (
        {{"c1", "t1", false, true, true}, {"c2", "t1", true, false, false}, {"c3", "t1", false, true, false}});

    // Both fades go and the body was not selected, so nothing keeps the node.
    state.clearFadeSelectionForClip ("c1", "t1");
    EXPECT_FALSE (state.getSelectedClipEntry ("c1", "t1").isValid());

    state.clearClipSelectionForClip ("c2", "t1");
    EXPECT_FALSE (state.getSelectedClipEntry ("c2", "t1").isValid());

    state.clearClipSelectionForClip ("c3", "t1"); // its fade stays
    EXPECT_TRUE (state.isClipFacetSelected ("c3", "t1", Facet::FadeIn));

    // Clears whatever is left, here the fade that the previous call kept.
    state.clearSelectionForClip ("c3", "t1");
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);
}

TEST_F (EditStateTest, SetSelectedClipEntriesDropsUnusableEntriesAndKeepsRepeats)
{
    // A selection from before the call, which must be gone afterwards because the new list
    // replaces it.
    state.addSelectedClip ({"old", "t0"});
    state.setSelectedClipEntries ({
        {"c1", "t1", true, false, false},
        {"c2", "t1", false, false, false}, // nothing selected
        {"", "t1", true, false, false},
        {"c3", "", true, false, false},
        {"c4", "t2", false, true, true},
        {"c1", "t1", false, true, false}, // repeated pair, written as given
    });

    // Six entries went in; the one without a flag and the two with an empty id were dropped.
    ASSERT_EQ (selectedClipsTree().getNumChildren(), 3);
    // The node of c4. All five properties are written, also the false ones, so it cannot be
    // mistaken for a node without flags.
    const auto node = selectedClipsTree().getChild (1);
    for (const auto* property : {"clipId", "clipTrackId", "clipSelected", "fadeInSelected", "fadeOutSelected"})
        EXPECT_TRUE (node.hasProperty (property)) << property;

    EXPECT_EQ (state.getSelectedClipEntries().size(), 3u);
    // Lookups use the first node of a repeated pair.
    EXPECT_TRUE (state.isClipFacetSelected ("c1", "t1", Facet::Clip));
    EXPECT_FALSE (state.isClipFacetSelected ("c1", "t1", Facet::FadeIn));

    // Each selected part becomes an object of its own, in node order and with the fade-in before
    // the fade-out. The two c4 fades come from one node.
    EXPECT_EQ (state.getSelectedObjects(), (std::vector<EditState::SelectedObject> {
                                               {Kind::ClipBody, "c1", "t1", {}},
                                               {Kind::FadeIn, "c4", "t2", {}},
                                               {Kind::FadeOut, "c4", "t2", {}},
                                               {Kind::FadeIn, "c1", "t1", {}},
                                           }));
}

TEST_F (EditStateTest, EntriesSkipNodesWithoutIdsOrSelection)
{
    // Three nodes that must be skipped for different reasons: no clip id, no track id and no flag
    // set.
    appendBareClipNode ("", "t1");
    appendBareClipNode ("c1", "");
    state.getOrCreateSelectedClipEntry ("c2", "t1"); // all facets false
    appendBareClipNode ("c3", "t3");

    EXPECT_EQ (state.getSelectedClipEntries(),
               (std::vector<EditState::SelectedClipEntry> {{"c3", "t3", true, false, false}}));
}

TEST_F (EditStateTest, ClipListOperations)
{
    // A clip is identified by its id and its track together, so c1 on t1 and c1 on t3 are separate
    // selections.
    state.setSelectedClips ({{"c1", "t1"}, {"c2", "t2"}, {"c1", "t3"}});
    EXPECT_EQ (state.getSelectedClips(),
               (std::vector<EditState::SelectedClip> {{"c1", "t1"}, {"c2", "t2"}, {"c1", "t3"}}));

    state.addSelectedClip ({"c2", "t2"}); // already there: no second node
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 3);

    state.removeSelectedClip ("c1"); // on every track
    EXPECT_EQ (state.getSelectedClips(), (std::vector<EditState::SelectedClip> {{"c2", "t2"}}));
    // An empty id matches nothing and leaves the list as it is.
    state.removeSelectedClip ("");
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 1);

    state.setSelectedCrossfades ({{"x1", "t2"}});
    state.clearSelectedClips();
    EXPECT_EQ (selectedClipsTree().getNumChildren(), 0);
    EXPECT_TRUE (state.getSelectedCrossfades().empty()); // the crossfades go too

    state.setSelectedClips ({{"c5", "t5"}});
    state.setSelectedCrossfades ({{"x2", "t5"}});
    state.clearSelectedClipEntries();
    // The list of objects includes crossfades, so its being empty shows that this call clears them
    // too.
    EXPECT_TRUE (state.getSelectedObjects().empty());
}

//==============================================================================
// Crossfade selection

TEST_F (EditStateTest, CrossfadeSelection)
{
    // The entries with an empty crossfade or track id are dropped, which leaves x1 and x3.
    state.setSelectedCrossfades ({{"x1", "t1"}, {"x2", ""}, {"", "t1"}, {"x3", "t2"}});
    EXPECT_EQ (state.getSelectedCrossfades(), (std::vector<EditState::SelectedCrossfade> {{"x1", "t1"}, {"x3", "t2"}}));
    EXPECT_EQ (selectedCrossfadesTree().getNumChildren(), 2);

    EXPECT_TRUE (state.isCrossfadeSelected ("x1", "t1"));
    // The track is part of the key, so the right id on the wrong track is not selected.
    EXPECT_FALSE (state.isCrossfadeSelected ("x1", "t2"));
    EXPECT_FALSE (state.isCrossfadeSelected ("", ""));

    // Already selected, so no second node is added.
    state.addSelectedCrossfade ({"x1", "t1"});
    EXPECT_EQ (selectedCrossfadesTree().getNumChildren(), 2);
    state.addSelectedCrossfade ({"x4", "t1"});
    // Ignored because the track is missing; only x4 raises the count to 3.
    state.addSelectedCrossfade ({"x5", ""});
    EXPECT_EQ (state.getSelectedCrossfades().back(), (EditState::SelectedCrossfade {"x4", "t1"}));
    EXPECT_EQ (selectedCrossfadesTree().getNumChildren(), 3);

    state.addSelectedClip ({"c1", "t1"});
    // Clip parts come before crossfades, although c1 was selected last here.
    EXPECT_EQ (state.getSelectedObjects(), (std::vector<EditState::SelectedObject> {
                                               {Kind::ClipBody, "c1", "t1", {}},
                                               {Kind::Crossfade, {}, "t1", "x1"},
                                               {Kind::Crossfade, {}, "t2", "x3"},
                                               {Kind::Crossfade, {}, "t1", "x4"},
                                           }));

    state.removeSelectedCrossfade ("x1", "t1");
    EXPECT_FALSE (state.isCrossfadeSelected ("x1", "t1"));
    state.clearSelectedCrossfades();
    EXPECT_EQ (selectedCrossfadesTree().getNumChildren(), 0);
    // The reverse does not hold for clips: clearing the clips takes the crossfades with it, but
    // clearing the crossfades leaves the clips.
    EXPECT_EQ (state.getSelectedClips().size(), 1u); // clips stay
}

//==============================================================================
// Track nodes

TEST_F (EditStateTest, TrackNodeIsCreatedOnDemandWithDefaults)
{
    // Before any write there is no node, so these getters answer with defaults of their own.
    EXPECT_FALSE (state.getTrackState ("t1").isValid());
    EXPECT_EQ (state.getTrackSoloState ("t1"), 0);
    EXPECT_FALSE (state.getTrackSoloSafeState ("t1"));
    EXPECT_FALSE (state.isClipGainVisible ("t1"));
    EXPECT_EQ (state.getTrackSelectedDisplayMode ("t1"), "content");
    EXPECT_EQ (state.getTrackSelectedContentType ("t1"), "waveform");
    EXPECT_FALSE (state.getTrackSelectedAutomationParameterId ("t1").has_value());
    EXPECT_EQ (tracksTree().getNumChildren(), 0); // reading creates nothing

    // The first write creates the node with its full set of defaults and then sets the one value.
    state.setTrackSoloState ("t1", 1);
    const auto node = state.getTrackState ("t1");
    ASSERT_TRUE (node.isValid());
    EXPECT_TRUE (node.hasType ("TRACK"));
    EXPECT_EQ (node["trackId"].toString(), "t1");
    EXPECT_EQ ((int) node["trackSoloState"], 1);
    for (const auto* property : {"trackArmState", "trackInputMonitoringState", "trackMuteState", "trackUserMuteState"})
    {
        ASSERT_TRUE (node.hasProperty (property)) << property;
        EXPECT_EQ ((int) node[property], 0) << property;
    }
    EXPECT_FALSE ((bool) node["trackSoloSafeState"]);
    EXPECT_EQ (node["selectedTrackDisplayMode"].toString(), "content");
    EXPECT_EQ (node["selectedTrackContentType"].toString(), "waveform");
    // The property is there from the start even though no parameter is selected.
    EXPECT_TRUE (node.hasProperty ("selectedAutomationParameterId"));
    // Clip gain visibility is not among the defaults; its getter reads false without it.
    EXPECT_FALSE (node.hasProperty (EditState::kClipGainVisibleId));

    EXPECT_EQ (state.getOrCreateTrackState ("t1"), node);
    state.ensureTrackState ("t2");
    EXPECT_EQ (tracksTree().getNumChildren(), 2);
    EXPECT_FALSE (state.getOrCreateTrackState ("").isValid());
    // An empty track id creates no node, so the write goes nowhere and the count stays at 2.
    state.setTrackArmState ("", 1);
    EXPECT_EQ (tracksTree().getNumChildren(), 2);
}

TEST_F (EditStateTest, TrackStatesAreReadBackAsWritten)
{
    state.setTrackArmState ("t1", 1);
    state.setTrackInputMonitoringState ("t1", 1);
    state.setTrackSoloState ("t1", 2);
    state.setTrackSoloSafeState ("t1", true);
    state.setTrackMuteState ("t1", 1);
    state.setTrackUserMuteState ("t1", 2);
    state.setTrackClipGainVisibility ("t1", true);
    state.setTrackSelectedContentType ("t1", "marker");

    EXPECT_EQ (state.getTrackArmState ("t1"), 1);
    EXPECT_EQ (state.getTrackInputMonitoringState ("t1"), 1);
    EXPECT_EQ (state.getTrackSoloState ("t1"), 2);
    EXPECT_TRUE (state.getTrackSoloSafeState ("t1"));
    EXPECT_EQ (state.getTrackMuteState ("t1"), 1);
    EXPECT_EQ (state.getTrackUserMuteState ("t1"), 2);
    EXPECT_TRUE (state.isClipGainVisible ("t1"));
    EXPECT_EQ (state.getTrackSelectedContentType ("t1"), "marker");
    // All the writes went to the one node of t1.
    EXPECT_EQ (tracksTree().getNumChildren(), 1);

    const auto volume = ParameterId::fromTrackId ("t1", "native.volume");
    state.setTrackSelectedAutomationParameterId ("t1", volume);
    // The parameter is stored as one text made of scope, track id and parameter name, and is
    // parsed again on reading.
    EXPECT_EQ (state.getTrackState ("t1")["selectedAutomationParameterId"].toString(), "track:t1:native.volume");
    EXPECT_EQ (state.getTrackSelectedAutomationParameterId ("t1"), volume);

    // Text that does not parse gives no parameter instead of a half-filled one.
    state.getTrackState ("t1").setProperty ("selectedAutomationParameterId", "not a parameter", nullptr);
    EXPECT_FALSE (state.getTrackSelectedAutomationParameterId ("t1").has_value());

    // A node missing a property falls back like a missing node.
    auto node = state.getTrackState ("t1");
    for (const auto* property : {"trackSoloState", "trackSoloSafeState", "selectedTrackDisplayMode",
                                 "selectedTrackContentType", "clipGainVisible"})
        node.removeProperty (property, nullptr);
    EXPECT_EQ (state.getTrackSoloState ("t1"), 0);
    EXPECT_FALSE (state.getTrackSoloSafeState ("t1"));
    EXPECT_FALSE (state.isClipGainVisible ("t1"));
    EXPECT_EQ (state.getTrackSelectedDisplayMode ("t1"), "content");
    EXPECT_EQ (state.getTrackSelectedContentType ("t1"), "waveform");
}

TEST_F (EditStateTest, TrackStateSettersRecordUndoButNodeCreationDoesNot)
{
    juce::UndoManager undoManager;
    undoManager.beginNewTransaction();
    // The first of these calls also creates the node for t1, and that creation is not recorded.
    state.setTrackSoloState ("t1", 1, &undoManager);
    state.setTrackSoloSafeState ("t1", true, &undoManager);
    state.setTrackMuteState ("t1", 2, &undoManager);
    state.setTrackUserMuteState ("t1", 2, &undoManager);
    state.setTrackArmState ("t1", 1, &undoManager);
    state.setTrackInputMonitoringState ("t1", 1, &undoManager);

    ASSERT_TRUE (undoManager.undo());
    // Undo takes the values back to 0 but leaves the node, so handles to it stay good and redo has
    // a node to write to.
    EXPECT_TRUE (state.getTrackState ("t1").isValid());
    EXPECT_EQ (state.getTrackSoloState ("t1"), 0);
    EXPECT_FALSE (state.getTrackSoloSafeState ("t1"));
    EXPECT_EQ (state.getTrackMuteState ("t1"), 0);
    EXPECT_EQ (state.getTrackUserMuteState ("t1"), 0);
    EXPECT_EQ (state.getTrackArmState ("t1"), 0);
    EXPECT_EQ (state.getTrackInputMonitoringState ("t1"), 0);

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (state.getTrackSoloState ("t1"), 1);
    EXPECT_EQ (state.getTrackUserMuteState ("t1"), 2);
}

TEST_F (EditStateTest, TrackStateCacheNeverReturnsANodeThatLeftTheTree)
{
    state.setTrackSoloState ("t1", 1);
    // A ValueTree handle keeps its node alive after removal. A cached handle that is still valid
    // is therefore no proof that its node is in the tree.
    const auto cached = state.getTrackState ("t1");

    // Removed behind the state's back.
    tracksTree().removeChild (cached, nullptr);
    // The state was not told of the removal through its own methods, yet the lookup has to notice
    // it.
    EXPECT_FALSE (state.getTrackState ("t1").isValid());
    EXPECT_EQ (state.getTrackSoloState ("t1"), 0);

    // A new node for the same id replaces the stale cache entry.
    state.setTrackSoloState ("t1", 2);
    // The new node has the same id as the old one but is another object, and it is the one that
    // counts.
    EXPECT_NE (state.getTrackState ("t1"), cached);
    EXPECT_EQ (state.getTrackSoloState ("t1"), 2);

    // Re-keyed behind the state's back.
    auto node = state.getTrackState ("t1");
    // The node stays in the tree under another id, so the old id must stop matching and the new
    // one must start.
    node.setProperty ("trackId", "t9", nullptr);
    EXPECT_FALSE (state.getTrackState ("t1").isValid());
    EXPECT_EQ (state.getTrackState ("t9"), node);

    // Appended by another writer (a session loader, say).
    juce::ValueTree loaded ("TRACK");
    // Only some properties are set and no setter of the state is involved; the lookup still has to
    // find the node.
    loaded.setProperty ("trackId", "t7", nullptr);
    loaded.setProperty ("trackArmState", 1, nullptr);
    tracksTree().appendChild (loaded, nullptr);
    EXPECT_EQ (state.getTrackArmState ("t7"), 1);
}

// The lookup is indexed; the index must keep answering what a scan of "TRACKS" would: the
// first node of the id, after any change made through any handle.
TEST_F (EditStateTest, TrackStateLookupFollowsEveryChangeOfTheTracksTree)
{
    for (int i = 0; i < 6; ++i)
        state.ensureTrackState ("t" + juce::String (i));
    // The reference answer: a plain search in child order that returns the first match or an
    // invalid tree.
    const auto scanFor = [this] (const juce::String& id)
    {
        for (const auto& node : tracksTree())
            if (node["trackId"].toString() == id)
                return node;
        return juce::ValueTree();
    };
    const auto expectScanResults = [&] (const char* step)
    {
        SCOPED_TRACE (step);
        // t6 and t9 have no node at first. Two invalid trees compare equal, so missing ids are
        // checked in the same way.
        for (const auto* id : {"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t9"})
            EXPECT_EQ (state.getTrackState (id), scanFor (id)) << id;
    };
    expectScanResults ("added");

    juce::UndoManager undoManager;
    const auto t2 = state.getTrackState ("t2");
    tracksTree().removeChild (t2, &undoManager);
    // Separates the removal from the move, so that each is undone by its own call.
    undoManager.beginNewTransaction();
    // With t2 gone there are five children, and t0 goes from first to last.
    tracksTree().moveChild (0, 4, &undoManager);
    undoManager.beginNewTransaction();
    expectScanResults ("removed and moved");
    ASSERT_TRUE (undoManager.undo());
    ASSERT_TRUE (undoManager.undo());
    // Undo puts the same node back, not a copy, so the old handle equals the lookup result.
    EXPECT_EQ (state.getTrackState ("t2"), t2);
    expectScanResults ("undone");
    // Redoes only the first step, the removal of t2.
    ASSERT_TRUE (undoManager.redo());
    expectScanResults ("redone");

    // A repeated id: the first node in child order wins, whatever was added first.
    juce::ValueTree repeat ("TRACK");
    repeat.setProperty ("trackId", "t4", nullptr);
    // Placed before the original t4, so it has to win although it was added later.
    tracksTree().addChild (repeat, 0, nullptr);
    EXPECT_EQ (state.getTrackState ("t4"), repeat);
    // Moved to the end, so the original node comes first again. A change of order alone is enough
    // to change the answer.
    tracksTree().moveChild (0, tracksTree().getNumChildren() - 1, nullptr);
    EXPECT_NE (state.getTrackState ("t4"), repeat);
    expectScanResults ("repeated and moved");
    // The search finds the original, and removing it leaves the repeat as the only node with this
    // id.
    tracksTree().removeChild (scanFor ("t4"), nullptr);
    EXPECT_EQ (state.getTrackState ("t4"), repeat);

    // Re-keyed nodes, and removal through the state.
    repeat.setProperty ("trackId", "t6", nullptr);
    state.removeTrackState ("t3");
    // Both t3 and t4 are now without a node, and t6 has one for the first time.
    expectScanResults ("re-keyed and removed");
    tracksTree().removeAllChildren (nullptr);
    expectScanResults ("emptied");
}

TEST_F (EditStateTest, RemoveTrackStateTakesSelectedClipsAndCollapseButKeepsCrossfades)
{
    state.setTrackSoloState ("t1", 1);
    state.setTrackSoloState ("t2", 1);
    // Two clips on the track to be removed and one on another, which must survive.
    state.setSelectedClips ({{"c1", "t1"}, {"c2", "t2"}, {"c3", "t1"}});
    state.setSelectedCrossfades ({{"x1", "t1"}});
    state.toggleFolderCollapsed ("t1");

    state.removeTrackState ("t1");
    EXPECT_FALSE (state.getTrackState ("t1").isValid());
    EXPECT_EQ (tracksTree().getNumChildren(), 1);
    EXPECT_EQ (state.getSelectedClips(), (std::vector<EditState::SelectedClip> {{"c2", "t2"}}));
    // The crossfade belongs to the same track but stays selected; only the clip selection is tied
    // to the track node.
    EXPECT_TRUE (state.isCrossfadeSelected ("x1", "t1"));
    EXPECT_FALSE (state.isFolderCollapsed ("t1"));

    // Neither an empty nor an unknown id may remove anything.
    state.removeTrackState ("");
    state.removeTrackState ("unknown");
    EXPECT_EQ (tracksTree().getNumChildren(), 1);

    // A later write creates a fresh node with the defaults.
    state.setTrackMuteState ("t1", 2);
    // The earlier solo value of 1 is not remembered.
    EXPECT_EQ (state.getTrackSoloState ("t1"), 0);
}

TEST_F (EditStateTest, SwitchingToAutomationDropsTheTracksSelectedClips)
{
    state.setSelectedClips ({{"c1", "t1"}, {"c2", "t2"}});
    // A clip with only a fade selected; it must go along with the clips whose body is selected.
    state.setClipFacetSelected ("c3", "t1", Facet::FadeIn, true);

    state.setTrackSelectedDisplayMode ("t1", "automation");
    EXPECT_EQ (state.getTrackSelectedDisplayMode ("t1"), "automation");
    EXPECT_EQ (state.getSelectedClips(), (std::vector<EditState::SelectedClip> {{"c2", "t2"}}));
    EXPECT_FALSE (state.getSelectedClipEntry ("c3", "t1").isValid());

    // Already automation: nothing removed. Back to content: nothing removed.
    state.addSelectedClip ({"c4", "t1"});
    // The clips are dropped on the change to automation and not on each write of it, so c4 stays
    // selected.
    state.setTrackSelectedDisplayMode ("t1", "automation");
    EXPECT_TRUE (state.isClipFacetSelected ("c4", "t1", Facet::Clip));
    state.setTrackSelectedDisplayMode ("t1", "content");
    EXPECT_TRUE (state.isClipFacetSelected ("c4", "t1", Facet::Clip));
    EXPECT_EQ (state.getTrackSelectedDisplayMode ("t1"), "content");

    // An empty id adds no node and drops no clip: t1 is still the only track node, and c2 and c4
    // are still selected.
    state.setTrackSelectedDisplayMode ("", "automation");
    EXPECT_EQ (tracksTree().getNumChildren(), 1);
    EXPECT_EQ (state.getSelectedClips().size(), 2u);
}

//==============================================================================
// Folders, tools, import draft, hierarchy

TEST_F (EditStateTest, FolderCollapseIsAnInMemorySet)
{
    ChangeCounter counter;
    state.getRoot().addListener (&counter);

    EXPECT_FALSE (state.isFolderCollapsed ("f1"));
    state.toggleFolderCollapsed ("f1");
    EXPECT_TRUE (state.isFolderCollapsed ("f1"));
    state.toggleFolderCollapsed ("f1");
    EXPECT_FALSE (state.isFolderCollapsed ("f1"));

    state.setFolderCollapsed ("f2", true);
    // Setting the same value twice is not a toggle; the folder stays collapsed.
    state.setFolderCollapsed ("f2", true);
    EXPECT_TRUE (state.isFolderCollapsed ("f2"));
    state.setFolderCollapsed ("f2", false);
    EXPECT_FALSE (state.isFolderCollapsed ("f2"));

    // An empty id is never kept in the set, neither by toggling nor by setting.
    state.toggleFolderCollapsed ("");
    state.setFolderCollapsed ("", true);
    EXPECT_FALSE (state.isFolderCollapsed (""));
    // Nothing reached the tree, so code that has to react to a collapse cannot rely on a tree
    // listener.
    EXPECT_EQ (counter.properties + counter.childrenAdded + counter.childrenRemoved, 0);

    state.getRoot().removeListener (&counter);
}

TEST_F (EditStateTest, ExactlyOneEditToolIsSelectedAfterSelecting)
{
    state.setSelectedEditTool (EditState::kObjectSelectionToolId);
    EXPECT_EQ (state.getSelectedEditTool(), "objectSelection");

    // An id without a node gets one, which makes three tools.
    state.setSelectedEditTool ("pencil");
    EXPECT_EQ (state.getSelectedEditTool(), "pencil");
    const auto tools = state.getEditToolsRoot();
    ASSERT_EQ (tools.getNumChildren(), 3);
    // Counts the flags directly, because the getter returns a single id and would not show a
    // second selected tool.
    int selectedCount = 0;
    for (const auto& tool : tools)
        selectedCount += (bool) tool["selected"] ? 1 : 0;
    EXPECT_EQ (selectedCount, 1);

    // Ignored: the selection stays and no node is added.
    state.setSelectedEditTool ("");
    EXPECT_EQ (state.getSelectedEditTool(), "pencil");
    EXPECT_EQ (tools.getNumChildren(), 3);

    // The loop variable is a copy of the handle and not of the node, so this changes the real
    // tools.
    for (auto tool : tools)
        tool.setProperty ("selected", false, nullptr);
    EXPECT_EQ (state.getSelectedEditTool(), "timeSelection"); // none selected

    // Creating a tool does not select it, and asking for it again returns the same node.
    const auto created = state.getOrCreateEditToolState ("eraser");
    EXPECT_EQ (created["toolId"].toString(), "eraser");
    EXPECT_FALSE ((bool) created["selected"]);
    EXPECT_EQ (state.getOrCreateEditToolState ("eraser"), created);
}

TEST_F (EditStateTest, EditToolChangesUndoTogether)
{
    juce::UndoManager undoManager;
    undoManager.beginNewTransaction();
    // Adds the new node, selects it and deselects the old one, all in this transaction.
    state.setSelectedEditTool ("pencil", &undoManager);
    EXPECT_EQ (state.getSelectedEditTool(), "pencil");

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getSelectedEditTool(), "timeSelection");
    // The node itself is gone after undo. Creating a tool is recorded, unlike creating a track
    // node.
    EXPECT_EQ (state.getEditToolsRoot().getNumChildren(), 2);

    undoManager.beginNewTransaction();
    // This time both nodes exist already, so undo only has to swap the two flags back.
    state.setSelectedEditTool ("objectSelection", &undoManager);
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getSelectedEditTool(), "timeSelection");
}

TEST_F (EditStateTest, ImportDraftIsStoredOnlyWhenValidAndReadBackOnlyWhileValid)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("dialogue.wav");
    // The file has to exist for the draft to be valid, but its content is not looked at.
    ASSERT_TRUE (file.replaceWithText ("not really audio"));

    ImportClipDraft draft;
    draft.sourceFile = file;
    draft.sampleIn = 100;
    draft.sampleOut = 48100;
    draft.sampleRate = 48000.0;
    // This and the flag below are not stored. They get values other than the defaults so that
    // reading them back empty proves it.
    draft.audioFileId = "kept-by-the-caller";
    draft.unresolved = true;
    ASSERT_TRUE (draft.isValid());

    // Invalid drafts store nothing.
    for (const auto& change :
         std::vector<std::function<void (ImportClipDraft&)>> {
             [&] (ImportClipDraft& d) { d.sourceFile = folder.getChildFile ("missing.wav"); },
             [&] (ImportClipDraft& d) { d.sourceFile = folder.getFolder(); },
             [] (ImportClipDraft& d) { d.sampleRate = 0.0; }, [] (ImportClipDraft& d) { d.sampleOut = d.sampleIn; },
             [] (ImportClipDraft& d) { d.sampleOut = d.sampleIn - 1; }})
    {
        // Each change spoils one thing in a fresh copy: a missing file, a folder, a sample rate of
        // zero, an empty range and a reversed range.
        auto invalid = draft;
        change (invalid);
        EXPECT_FALSE (invalid.isValid());
        state.setImportClipDraft (invalid);
        EXPECT_FALSE ((bool) globals()["hasImportClipDraft"]);
    }

    state.setImportClipDraft (draft);
    // Stored as a full path, so the draft does not depend on a working directory.
    EXPECT_EQ (globals()["importClipSourcePath"].toString(), file.getFullPathName());
    const auto readBack = state.getImportClipDraft();
    ASSERT_TRUE (readBack.has_value());
    EXPECT_EQ (readBack->sourceFile, file);
    EXPECT_EQ (readBack->sampleIn, 100);
    EXPECT_EQ (readBack->sampleOut, 48100);
    EXPECT_EQ (readBack->sampleRate, 48000.0);
    EXPECT_TRUE (readBack->audioFileId.isEmpty());
    EXPECT_FALSE (readBack->unresolved);

    // Validity is checked again on each read, so a file that disappears hides the draft.
    ASSERT_TRUE (file.deleteFile());
    EXPECT_FALSE (state.getImportClipDraft().has_value());
    EXPECT_TRUE ((bool) globals()["hasImportClipDraft"]); // the stored values stay

    // A path that is not a full path cannot name the file.
    globals().setProperty ("importClipSourcePath", "relative/dialogue.wav", nullptr);
    EXPECT_FALSE (state.getImportClipDraft().has_value());

    // Resets all five properties, not just the flag, so no old path or range is left in the tree.
    state.clearImportClipDraft();
    EXPECT_FALSE ((bool) globals()["hasImportClipDraft"]);
    EXPECT_EQ (globals()["importClipSourcePath"].toString(), "");
    EXPECT_EQ ((juce::int64) globals()["importClipSampleIn"], 0);
    EXPECT_EQ ((juce::int64) globals()["importClipSampleOut"], 0);
    EXPECT_EQ ((double) globals()["importClipSampleRate"], 0.0);
}

TEST_F (EditStateTest, ImportDraftWritesUndoTogether)
{
    test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("fx.wav");
    ASSERT_TRUE (file.replaceWithText ("x"));

    juce::UndoManager undoManager;
    undoManager.beginNewTransaction();
    // The fields are file, first sample, end sample, sample rate, audio file id and the unresolved
    // flag.
    state.setImportClipDraft ({file, 0, 10, 44100.0, {}, false}, &undoManager);
    ASSERT_TRUE (state.getImportClipDraft().has_value());
    ASSERT_TRUE (undoManager.undo());
    EXPECT_FALSE (state.getImportClipDraft().has_value());
    // One undo takes back the path together with the flag.
    EXPECT_EQ (globals()["importClipSourcePath"].toString(), "");

    ASSERT_TRUE (undoManager.redo());
    // Starts a new step, so that undoing the clear does not also undo the draft itself.
    undoManager.beginNewTransaction();
    state.clearImportClipDraft (&undoManager);
    EXPECT_FALSE (state.getImportClipDraft().has_value());
    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (state.getImportClipDraft()->sampleOut, 10);
}

TEST_F (EditStateTest, HierarchyInfosAreIndexedAndEveryPublishBumpsTheRevision)
{
    ChangeCounter counter;
    auto globalsTree = globals(); // listeners belong to the tree object they were added to
    globalsTree.addListener (&counter);

    // Holds a repeated id and an empty one to show how the index treats them.
    const std::vector<TrackHierarchyTrackInfo> infos {info ("a", 1), info ("f"), info (""), info ("a", 3)};
    state.setTrackHierarchyTrackInfos (infos);
    state.setTrackHierarchyTrackInfos (infos); // identical list, still a bump
    EXPECT_EQ ((int) globals()[EditState::kTrackHierarchyRevisionId], 2);
    // The bumps are the only writes to the globals; the list itself is not stored there. Observers
    // learn of a new list through the revision alone.
    EXPECT_EQ (counter.changedProperties, (juce::Array<juce::Identifier> {EditState::kTrackHierarchyRevisionId,
                                                                          EditState::kTrackHierarchyRevisionId}));

    // All four entries stay in the list; repeated and empty ids are left out only of the lookup by
    // id.
    ASSERT_EQ (state.getTrackHierarchyTrackInfosInDisplayOrder().size(), 4u);
    const auto* a = state.getTrackHierarchyTrackInfo ("a");
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->depth, 1); // the first of a repeated id wins
    // The lookup points into the stored list, so such a pointer should not be kept past the next
    // publish.
    EXPECT_EQ (a, &state.getTrackHierarchyTrackInfosInDisplayOrder()[0]);
    EXPECT_NE (state.getTrackHierarchyTrackInfo ("f"), nullptr);
    EXPECT_EQ (state.getTrackHierarchyTrackInfo (""), nullptr);
    EXPECT_EQ (state.getTrackHierarchyTrackInfo ("missing"), nullptr);

    // A new list replaces the old index completely.
    state.setTrackHierarchyTrackInfos ({info ("f", 2)});
    EXPECT_EQ (state.getTrackHierarchyTrackInfo ("a"), nullptr);
    EXPECT_EQ (state.getTrackHierarchyTrackInfo ("f")->depth, 2);
    // Two identical publishes and this one make 3.
    EXPECT_EQ ((int) globals()[EditState::kTrackHierarchyRevisionId], 3);

    globalsTree.removeListener (&counter);
}

TEST_F (EditStateTest, VideoRevisionBumpsByOneWithoutUndo)
{
    // Takes no undo manager, so a bump is not an undo step of its own.
    state.bumpVideoTrackRevision();
    state.bumpVideoTrackRevision();
    EXPECT_EQ ((int) globals()[EditState::kVideoTrackRevisionId], 2);
}

} // namespace
