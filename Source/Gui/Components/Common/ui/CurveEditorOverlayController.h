#pragma once

#include "Editing/ViewRangeMapper.h"
#include "Gui/Components/Common/ui/CurveEditor.h"
#include "Gui/Components/Common/ui/CurveEditorRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class Edit;

/** Turns a host component's framework callbacks into calls on its CurveEditor, each with a
    mapper made for the host's current width. While the enabled predicate says no, every
    call (but mouseExit) only cancels a running gesture; hiding the host, focus loss and
    Escape cancel one too. The host calls each method from its override of the same name.

    Message thread only. The edit, host and editor outlive the controller. */
class CurveEditorOverlayController
{
public:
    /** Whether the host edits curves now; an empty predicate counts as disabled. */
    using EnabledPredicate = std::function<bool()>;

    CurveEditorOverlayController (Edit& edit, juce::Component& host, CurveEditor& editor, EnabledPredicate isEnabled);

    /** The predicate's answer (false without one). */
    bool isReady() const;

    /** The mapper for the host's width, or none when it is not valid (no width, empty view). */
    std::optional<ViewRangeMapper> getMapper() const;

    //==============================================================================
    /** Command is read from the real-time modifier state. */
    bool hitTest (int x, int y);
    void paint (juce::Graphics& g, const CurveEditorRenderer::Style& style);
    void mouseEnter (const juce::MouseEvent& event);
    void mouseMove (const juce::MouseEvent& event);
    void mouseExit (const juce::MouseEvent& event);
    void mouseDown (const juce::MouseEvent& event);
    void mouseDrag (const juce::MouseEvent& event);
    void mouseUp (const juce::MouseEvent& event);
    void modifierKeysChanged (const juce::ModifierKeys& modifiers);

    /** Escape with a gesture running cancels it and is consumed; any other key is not. */
    bool keyPressed (const juce::KeyPress& key);

    void cancelActiveInteraction();
    void focusLost();
    void visibilityChanged();

private:
    //==============================================================================
    /** Cancels a gesture when disabled; true when enabled. */
    bool cancelIfDisabled();
    /** Cancels a gesture when disabled; the mapper when enabled and valid. */
    std::optional<ViewRangeMapper> guard();

    Edit& edit;
    juce::Component& host;
    CurveEditor& editor;
    EnabledPredicate enabled;

    JUCE_DECLARE_NON_COPYABLE (CurveEditorOverlayController)
};
