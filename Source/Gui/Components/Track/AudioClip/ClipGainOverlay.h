#pragma once

#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Gui/Components/Common/ui/CurveEditorOverlayController.h"
#include "Gui/Components/Common/ui/CurveEditorPreviewStore.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"
#include "Gui/Components/Track/AudioClip/ClipGainCurveAdapter.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

/** The transparent layer over one track lane, above its clip views, that shows the clips'
    clip gain curves and edits them with the curve editor. It takes the mouse only where the
    editor has something under the pointer (a point, a segment, the preview handle), so that
    every other click reaches the clip view beneath.

    Every component callback goes unchanged to the editor's overlay controller, which stops
    a gesture when the overlay is hidden, loses focus or its track stops showing clip gain.
    Destroying the overlay cancels a running gesture first: a preview in progress commits
    nothing and the shared store is emptied.

    Message thread only. The edit, the preview store and the lane's clip views outlive it.
*/
class ClipGainOverlay : public juce::Component, private CurveEditorPreviewStore::Listener
{
public:
    /** Registers with the store; clicks go to the overlay itself, never to children. */
    ClipGainOverlay (Edit& edit, CurveEditorPreviewStore& previewStore, juce::String trackId,
                     const ClipGainCurveAdapter::ClipViews& clipViews);
    ~ClipGainOverlay() override;

    /** How the clip gain curves behave in the editor: closed at the clip's end, drags kept
        inside the clip's area, no anchor. */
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
    /** Repaints when a series of this lane is among the changed ones. */
    void curveEditorPreviewStoreChanged (const CurveEditorPreviewStore::SeriesIdSet& changedSeriesIds) override;

    Edit& edit;
    CurveEditorPreviewStore& previewStore;
    const juce::String trackId;
    const ClipGainCurveAdapter::ClipViews& clipViews;
    ClipGainCurveAdapter adapter;
    CurveEditor editor;
    CurveEditorOverlayController controller;
    const CurveEditorRenderer::Style style;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipGainOverlay)
};
