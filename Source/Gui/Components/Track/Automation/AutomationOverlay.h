#pragma once

#include "Automation/AutomationManager.h"
#include "Gui/Components/Common/ui/AutomationLaneRenderer.h"
#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Gui/Components/Common/ui/CurveEditorOverlayController.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"
#include "Gui/Components/Track/Automation/AutomationCurveAdapter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class Edit;
class SelectionManager;

/** The transparent automation editor laid over one track lane. While the track shows its
    automation lane it draws the lane of the track's selected parameter with its points and
    edits it with the curve editor (Ctrl-click inserts, Alt-click deletes, drags move points
    and segments, the handle over the time selection offsets the range), and draws the
    automation engine's live preview layer in red up to the playhead. It takes the mouse
    only over a curve part; in the content display mode it draws nothing and every click
    reaches the lane below.

    The lane sizes it, shows it in the automation display mode and repaints it while a
    preview runs; the overlay itself repaints when its lane changes.

    Message thread only. The edit and the selection manager outlive it.
*/
class AutomationOverlay : public juce::Component, private AutomationManager::Listener
{
public:
    /** Registers with the automation manager. An empty track id stands for a lane without a track. */
    AutomationOverlay (Edit& edit, SelectionManager& selectionManager, juce::String trackId);
    /** Cancels a running gesture (nothing is committed), then leaves the automation manager. */
    ~AutomationOverlay() override;

    const juce::String& getTrackId() const noexcept { return trackId; }

    /** The track's selected automation parameter, when valid. */
    std::optional<ParameterId> getSelectedParameterId() const;

    /** True while the track shows its automation lane. */
    bool isAutomationDisplayModeEnabled() const;

    /** How the lane behaves in the curve editor: the open end segment can be hit and gets
        Ctrl-click insertions, drags are free, the point at sample 0 is never picked. */
    static CurveEditorPolicy makePolicy();
    /** The accent curve with white point markers. */
    static CurveEditorRenderer::Style makeStyle();

    //==============================================================================
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;

private:
    //==============================================================================
    void automationPreviewDataAvailabilityChanged (bool hasPreviewData) override;
    /** Repaints when the changed lane is the one shown. */
    void automationLaneChanged (const ParameterId& id) override;

    Edit& edit;
    SelectionManager& selectionManager;
    const juce::String trackId;
    AutomationCurveAdapter adapter;
    CurveEditor editor;
    CurveEditorOverlayController controller;
    const CurveEditorRenderer::Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationOverlay)
};

/** Draws the automation engine's preview layer of a lane: the completed touch segments,
    each up to its last point, then the preview lane up to the playhead. Message thread. */
struct PreviewLaneDrawStrategy
{
    /** The red preview style, built once. */
    static const AutomationLaneRenderer::Style& getStyle();

    static void draw (juce::Graphics& g, juce::Rectangle<float> lane, const ViewRangeMapper& mapper,
                      const AutomationLaneView& preview, std::optional<int64_t> playheadSample,
                      const std::vector<AutomationLaneView>& completedSegments);
};
