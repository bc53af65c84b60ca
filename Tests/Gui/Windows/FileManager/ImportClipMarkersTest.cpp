#include "Gui/GuiTestSupport.h"
#include "Gui/Windows/FileManager/ClipExtractorInteractionLayer.h"
#include "Gui/Windows/FileManager/ClipSelectionOverlay.h"
#include "Gui/Windows/FileManager/ImportClipMarkerController.h"
#include "Gui/Windows/FileManager/ImportClipMarkerOverlay.h"

#include <gtest/gtest.h>

namespace
{
/** A waveform area of 1000 px over 10000 samples (10 samples a pixel), 100 px high: a
    marker's handle is 8 px around its x and 84 to 100 in y. */
struct MarkerFixture
{
    MarkerFixture()
    {
        for (juce::Component* c : {(juce::Component*) &selection, (juce::Component*) &markers, (juce::Component*) &layer})
            c->setBounds (0, 0, 1000, 100);
        selection.setRange (48000.0, 0, 10000);
        markers.setViewRange (0, 10000);
        markers.setCursorSampleProvider ([this] { return selection.getCursorSample(); });
        markers.onMarkersChanged = [this] { ++changes; };
        markers.onMarkerSelected = [this] (int64_t sample) { selection.setCursorSample (sample); };
    }

    juce::MouseEvent at (float x, float y, juce::Point<float> downAt = {-1.0f, -1.0f})
    {
        return guitest::mouseEvent (layer, {x, y}, guitest::left, downAt.x < 0 ? juce::Point<float> (x, y) : downAt);
    }

    std::vector<int64_t> positions() const
    {
        std::vector<int64_t> result;
        for (const auto& m : controller.getCurrentMarkers())
            result.push_back (m.samplePosition);
        return result;
    }

    ClipSelectionOverlay selection {nullptr, 48000.0, 0, 10000};
    ImportClipMarkerController controller;
    ImportClipMarkerOverlay markers {controller};
    ClipExtractorInteractionLayer layer {&markers, &selection};
    int changes = 0;
};

const juce::KeyPress tab (juce::KeyPress::tabKey), del (juce::KeyPress::deleteKey), m ('m', {}, 'm');

TEST (ImportClipMarkers, TabStepsByPositionAndWrapsAround)
{
    MarkerFixture f;
    for (const auto sample : {100, 50, 300})
        f.controller.addMarkerAtCurrentPosition ((uint64_t) sample);
    f.controller.clearSelection();

    std::vector<int64_t> cursor;
    for (int step = 0; step < 4; ++step)
    {
        EXPECT_TRUE (f.layer.keyPressed (tab));
        cursor.push_back (*f.selection.getCursorSample());
    }
    EXPECT_EQ (cursor, (std::vector<int64_t> {100, 300, 50, 100})) << "the cursor lands on each marker";

    ImportClipMarkerController none;
    EXPECT_FALSE (none.selectNextMarker());
}

TEST (ImportClipMarkers, MAtTheCursorAndDeleteRemovesEveryMarkerAtThePosition)
{
    MarkerFixture f;
    EXPECT_FALSE (f.layer.keyPressed (m)) << "no cursor";
    EXPECT_FALSE (f.layer.keyPressed (del)) << "nothing selected: not consumed";
    f.selection.setCursorSample (2500);
    EXPECT_TRUE (f.layer.keyPressed (m));
    EXPECT_TRUE (f.layer.keyPressed (m));
    f.selection.setCursorSample (4000);
    EXPECT_TRUE (f.layer.keyPressed (m));
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {2500, 2500, 4000}));

    f.controller.clearSelection();
    EXPECT_TRUE (f.layer.keyPressed (tab));
    EXPECT_TRUE (f.layer.keyPressed (del)) << "deletes the marker added twice as one";
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {4000}));
    EXPECT_FALSE (f.controller.getSelectedMarkerSamplePosition().has_value());
}

TEST (ImportClipMarkers, PressesOnAHandleWorkOnTheMarkerAndOthersPlaceTheCursor)
{
    MarkerFixture f;
    f.controller.addMarkerAtCurrentPosition (5000); // x 500
    f.controller.clearSelection();

    // Press and release on the handle: selected, the cursor untouched.
    f.layer.mouseDown (f.at (503.0f, 95.0f));
    f.layer.mouseUp (f.at (503.0f, 95.0f));
    EXPECT_EQ (f.controller.getSelectedMarkerSamplePosition(), 5000);
    EXPECT_FALSE (f.selection.getCursorSample().has_value());

    // A drag of less than 2 px does not move it.
    f.layer.mouseDown (f.at (500.0f, 92.0f));
    f.layer.mouseDrag (f.at (501.5f, 92.0f, {500.0f, 92.0f}));
    f.layer.mouseUp (f.at (501.5f, 92.0f, {500.0f, 92.0f}));
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {5000}));

    // A real drag (its first event still on the handle) moves it where the pointer is released.
    f.layer.mouseDown (f.at (500.0f, 92.0f));
    f.layer.mouseDrag (f.at (504.0f, 92.0f, {500.0f, 92.0f}));
    f.layer.mouseDrag (f.at (540.0f, 92.0f, {500.0f, 92.0f}));
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {5400}));
    f.layer.mouseUp (f.at (560.0f, 92.0f, {500.0f, 92.0f}));
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {5600}));

    // A click on the empty waveform deselects it and places the cursor.
    f.layer.mouseDown (f.at (200.0f, 40.0f));
    f.layer.mouseUp (f.at (200.0f, 40.0f));
    EXPECT_FALSE (f.controller.getSelectedMarkerSamplePosition().has_value());
    EXPECT_EQ (f.selection.getCursorSample(), 2000);

    // A cursor drag that passes through a handle picks the marker up from there.
    f.layer.mouseDown (f.at (300.0f, 95.0f));
    f.layer.mouseDrag (f.at (450.0f, 95.0f, {300.0f, 95.0f}));
    EXPECT_EQ (f.selection.getCursorSample(), 4500) << "outside any handle: the cursor follows";
    f.layer.mouseDrag (f.at (556.0f, 95.0f, {300.0f, 95.0f}));
    EXPECT_TRUE (f.controller.isDraggingMarker());
    f.layer.mouseDrag (f.at (700.0f, 95.0f, {300.0f, 95.0f}));
    f.layer.mouseUp (f.at (700.0f, 95.0f, {300.0f, 95.0f}));
    EXPECT_EQ (f.positions(), (std::vector<int64_t> {7000}));
    EXPECT_EQ (f.selection.getCursorSample(), 4500) << "the cursor stayed where the marker was picked up";
    EXPECT_GT (f.changes, 0);
}

TEST (ImportClipMarkers, WithoutAViewNothingIsHitAndANegativeSampleNeverBecomesAMarker)
{
    ImportClipMarkerController controller;
    juce::Component host;
    host.setSize (100, 100);
    controller.addMarkerAtCurrentPosition (0);
    EXPECT_FALSE (controller.isFocusingMarker (guitest::mouseEvent (host, {0.0f, 92.0f}, guitest::left)));
    controller.setViewRange (0, 100, 100);
    EXPECT_TRUE (controller.isFocusingMarker (guitest::mouseEvent (host, {0.0f, 92.0f}, guitest::left)));
    controller.setViewRange (100, 0, 100);
    EXPECT_TRUE (controller.isFocusingMarker (guitest::mouseEvent (host, {0.0f, 92.0f}, guitest::left)))
        << "a reversed range is ignored";

    ImportClipMarkerOverlay overlay (controller);
    overlay.setCursorSampleProvider ([] { return std::optional<int64_t> (-1); });
    EXPECT_FALSE (overlay.handleKeyPressed (m));
    EXPECT_EQ (controller.getCurrentMarkers().size(), 1u);
}
} // namespace
