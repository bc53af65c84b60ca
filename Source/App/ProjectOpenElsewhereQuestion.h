#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The question asked before a project opens that another copy of the program holds open
// ("Project already open"), with "Open Anyway" and "Don't Open": only one copy at a time can
// save a project, so the user learns of the other copy before doing any work here, and what
// its saves here will do. It never blocks: the answer arrives through a callback. Message
// thread only.

class ProjectOpenElsewhereQuestion
{
public:
    enum class Answer
    {
        dontOpen,  ///< leave the project to the other copy; nothing changes
        openAnyway ///< open it here too; its saves are refused while the other copy holds it, and ask
                   ///< before they replace what that copy saved
    };

    /** The question's buttons in the order they are shown, left to right. */
    static juce::StringArray getButtonTexts() { return {"Open Anyway", "Don't Open"}; }

    /** "Project already open". */
    static juce::String getTitle() { return "Project already open"; }

    /** What the question says about the project file the user asked to open. */
    static juce::String messageFor (const juce::File& project);

    /** Shows the question over the component (centred on the screen without one) and returns
        its window, which the framework deletes once it is answered. Escape and Return answer
        Don't Open. onAnswer is called once, from the message loop. */
    static juce::Component::SafePointer<juce::AlertWindow> ask (const juce::File& project, juce::Component* over,
                                                                std::function<void (Answer)> onAnswer);
};
