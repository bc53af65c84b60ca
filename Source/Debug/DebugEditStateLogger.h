#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** Writes one "[EditState] ..." line to the framework's logger for every property change
    and every structural change in the tree it listens to (the edit's "EDIT_STATE"), with
    the path of the tree that changed. Built only when isEnabled().

    Message thread only, where the edit state changes. */
class DebugEditStateLogger : private juce::ValueTree::Listener
{
public:
    /** DEBUG_EDIT_STATE, read once per process: trimmed, then "1", "true", "yes" or "on"
        in any case. */
    static bool isEnabled();

    /** Listens to the tree when it is valid; an invalid tree gives a logger that logs
        nothing. */
    explicit DebugEditStateLogger (juce::ValueTree tree);
    ~DebugEditStateLogger() override;

    /** Writes "[EditState] event=<event> type=<type> path=<path> <details>". */
    void logEvent (const juce::String& event, const juce::ValueTree& tree, const juce::String& details) const;

    /** "<invalid>", or the types from the root down to the tree joined by "/". */
    juce::String buildTreePath (const juce::ValueTree& tree) const;

private:
    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;

    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugEditStateLogger)
};

//==============================================================================
// Implementation details, shared with the tests.
namespace debugEditStateDetail
{
/** A switch value as DEBUG_EDIT_STATE reads it: trimmed, then one of the four words in
    any case. */
bool isTruthyEnvValue (const juce::String& value);
} // namespace debugEditStateDetail
