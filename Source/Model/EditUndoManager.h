#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The edit's undo history: a juce::UndoManager whose undo and redo leave the history and
    the edit as they were when a step refuses.

    The framework's manager, when a step of a transaction refuses, has already undone (or
    redone) the steps before it and then clears the whole history. Here a step that cannot
    be undone or redone calls refuse, which, inside this manager's undo or redo, records why
    and lets the framework carry on; the manager then takes the transaction straight back
    the other way, so every step is where it was and so is the history. The refusal is
    logged ("[Undo] "<name>" could not be undone: ...") and kept for the command that asked.

    Reach undo and redo through this class (Edit::getUndoManager): through a plain
    juce::UndoManager reference they are the framework's own.

    Message thread only.
*/
class EditUndoManager : public juce::UndoManager
{
public:
    EditUndoManager (int maxNumberOfUnitsToKeep, int minimumTransactionsToKeep);

    /** Undoes the current transaction. True when it was undone; false when there was
        nothing to undo, or when a step refused: the history and the edit are then as they
        were and getLastRefusal says why. */
    bool undo();
    /** Redoes the next transaction, with the same outcome as undo. */
    bool redo();

    /** Why the last undo or redo was refused (""<name>" could not be undone: <reason>.
        Nothing was changed."); empty after one that did its work or found nothing to do. */
    const juce::String& getLastRefusal() const noexcept { return lastRefusal; }

    /** For a step that cannot be undone or redone now, having changed nothing: inside this
        manager's undo or redo it records the reason and returns true, so that the framework
        keeps its history; anywhere else it returns false (the step's own answer). Its
        result is what the step returns. */
    bool refuse (const juce::String& reason);

private:
    enum class Direction
    {
        undo,
        redo
    };

    bool step (Direction direction);

    bool insideStep = false;
    juce::String pendingRefusal;
    juce::String lastRefusal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditUndoManager)
};
