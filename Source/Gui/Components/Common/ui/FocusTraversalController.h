#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// A dialog's own Tab and Shift-Tab order, independent of the component order: a flat list
// or rows of components (a row stands for one repeated line of a dialog). It does not own
// the components; null entries and disabled or hidden components are skipped. Message
// thread only.

class FocusTraversalController
{
public:
    /** The order becomes all rows in turn; every component is made focusable by key and click. */
    void setRows (std::vector<std::vector<juce::Component*>> rows);

    /** A flat order; the rows are cleared. */
    void setComponents (std::vector<juce::Component*> components);

    /** Focuses the first entry that can take focus. */
    void focusFirst() const;

    /** The entry after (or before) the one holding current, wrapping at both ends; the first
        entry when current lies in none; null when no entry can take focus. */
    juce::Component* getNextComponent (juce::Component* current, bool backwards) const;

    /** getNextComponent, focused; returns it. */
    juce::Component* focusNext (juce::Component* current, bool backwards) const;

    /** Focuses the first available component of the row; null for a bad index or an empty row. */
    juce::Component* focusRow (int rowIndex) const;

    /** The first row with an available entry that is the component or an ancestor; -1 when none. */
    int getActiveRowIndex (juce::Component* component) const;

    /** The first available entry of the order that is the component or an ancestor; null when none. */
    juce::Component* getFocusedTraversalComponent (juce::Component* component) const;

    /** An entry takes part when it exists, is enabled and is showing: focus only goes to
        components on screen. */
    static bool isAvailable (const juce::Component* component);

private:
    std::vector<std::vector<juce::Component*>> rows;
    std::vector<juce::Component*> order;
};
