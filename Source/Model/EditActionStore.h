#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

class EditState;

/** The view-level actions the store applies. */
enum class EditActionType : int32_t
{
    SetViewRange = 0, ///< "Edit: Set View Range"
    Zoom = 1,         ///< "Edit: Zoom"
    SetFrameRate = 2  ///< "Edit: Set Frame Rate"
};

/** One view-level action; the members a type does not use are 0. Plain value. */
struct EditAction
{
    EditActionType type = EditActionType::SetViewRange;
    int64_t viewStart = 0;   ///< SetViewRange: first sample
    int64_t viewEnd = 0;     ///< SetViewRange: end sample
    float zoomFactor = 0.0f; ///< Zoom: positive zooms out, negative zooms in
    int64_t zoomAnchor = 0;  ///< Zoom: the sample kept in the middle of the view
    float frameRate = 0.0f;  ///< SetFrameRate: frames per second

    static EditAction makeViewRange (int64_t start, int64_t end);
    static EditAction makeZoom (float factor, int64_t anchorSample);
    static EditAction makeFrameRate (float rate);
};

/** The undo transaction name of an action type; "Edit: Action" for an unknown type. */
juce::String getEditActionName (EditActionType type);

/** Told about every action dispatched through an EditActionStore. Message thread.

    The store keeps plain pointers: a listener must call removeListener before it is
    destroyed, unless the store goes first. */
class EditActionListener
{
public:
    virtual ~EditActionListener() = default;

    /** Called after the action was applied (also for a type that applied nothing). */
    virtual void editActionDispatched (const EditAction& action) = 0;
};

/** Applies view-level actions to the edit state as named undo transactions and
    tells its listeners. Only a frame-rate change is recorded for undo: view range
    and zoom are navigation, not edits.

    Message thread only. */
class EditActionStore
{
public:
    /** Both must outlive the store. */
    EditActionStore (EditState& editState, juce::UndoManager& undoManager);
    ~EditActionStore();

    /** Begins a transaction named after the action, applies it, then calls every listener. */
    void dispatch (const EditAction& action);

    /** Applies the action to the edit state without a new transaction or listeners;
        an unknown type does nothing. */
    void applyAction (const EditAction& action);

    /** A null or already registered listener is ignored. */
    void addListener (EditActionListener* listener);
    void removeListener (EditActionListener* listener);

private:
    EditState& editState;
    juce::UndoManager& undoManager;
    juce::ListenerList<EditActionListener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditActionStore)
};
