#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The question asked before a project with unsaved changes is closed, replaced or quit:
// "Unsaved changes", "Save changes to <name> before closing?", with "Cancel", "Don't Save"
// and "Save". It never blocks: the answer arrives through a callback. Message thread only.

class UnsavedChangesQuestion
{
public:
    enum class Answer
    {
        cancel,   ///< keep everything as it is
        dontSave, ///< go on and lose the changes
        save      ///< save first, then go on
    };

    /** The question's buttons in the order they are shown, left to right. */
    static juce::StringArray getButtonTexts() { return {"Cancel", "Don't Save", "Save"}; }

    /** Shows the question over the component (centred on the screen without one) and returns
        its window, which the framework deletes once it is answered. Escape answers Cancel,
        Return answers Save. onAnswer is called once, from the message loop. */
    static juce::Component::SafePointer<juce::AlertWindow> ask (const juce::String& projectName, juce::Component* over,
                                                                std::function<void (Answer)> onAnswer);
};
