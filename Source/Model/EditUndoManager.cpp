#include "Model/EditUndoManager.h"

EditUndoManager::EditUndoManager (int maxNumberOfUnitsToKeep, int minimumTransactionsToKeep)
    : juce::UndoManager (maxNumberOfUnitsToKeep, minimumTransactionsToKeep)
{
}

bool EditUndoManager::undo() { return step (Direction::undo); }

bool EditUndoManager::redo() { return step (Direction::redo); }

bool EditUndoManager::refuse (const juce::String& reason)
{
    if (! insideStep)
        return false;
    if (pendingRefusal.isEmpty())
        pendingRefusal = reason;
    return true;
}

bool EditUndoManager::step (Direction direction)
{
    lastRefusal = {};
    const bool undoing = direction == Direction::undo;
    if (undoing ? ! canUndo() : ! canRedo())
        return false;
    const auto name = undoing ? getUndoDescription() : getRedoDescription();

    const auto run = [this] (Direction d)
    {
        pendingRefusal = {};
        const juce::ScopedValueSetter<bool> inside (insideStep, true);
        return d == Direction::undo ? juce::UndoManager::undo() : juce::UndoManager::redo();
    };

    run (direction);
    if (pendingRefusal.isEmpty())
        return true;

    // A step refused after the ones behind it had moved: the whole transaction goes back
    // the other way, which puts every step, and the history's position, where they were.
    // The step that refused may refuse again on the way back, having stayed where it was;
    // any other refusal leaves the edit between two states, and says so.
    const auto reason = pendingRefusal;
    run (undoing ? Direction::redo : Direction::undo);
    if (pendingRefusal.isNotEmpty() && pendingRefusal != reason)
        juce::Logger::writeToLog ("[Undo] The edit could not be put back as it was after a refused "
                                  + juce::String (undoing ? "undo" : "redo") + ": " + pendingRefusal);
    pendingRefusal = {};

    lastRefusal = "\"" + name + "\" could not be " + (undoing ? "undone" : "redone") + ": " + reason
                  + ". Nothing was changed.";
    juce::Logger::writeToLog ("[Undo] " + lastRefusal);
    return false;
}
