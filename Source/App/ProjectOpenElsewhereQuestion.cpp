/*
 * Asks whether to open a project that another running copy already has open, and reports the
 * choice as an Answer. The window is built with its text and two buttons, then handed over to
 * questionwindow::show, and the answer comes back through the callback rather than the return
 * value. The returned safe pointer becomes null once the window is deleted, so a holder can test
 * whether the question still exists.
 */
#include "App/ProjectOpenElsewhereQuestion.h"

#include "App/QuestionWindow.h"

// The button names are spelled out in this text, while the buttons take theirs from
// getButtonTexts, so a renamed button needs the same change here.
juce::String ProjectOpenElsewhereQuestion::messageFor (const juce::File& project)
{
    return "This project is open in another copy of Brindlemoor:\n" + project.getFullPathName()
           + "\n\nOnly one copy at a time can save it. \"Open Anyway\" opens it here too: saving it here is refused "
             "while the other copy has it open, and once that copy has closed it, a save here asks before it replaces "
             "what that copy saved meanwhile. \"Don't Open\" leaves everything as it is.";
}

juce::Component::SafePointer<juce::AlertWindow> ProjectOpenElsewhereQuestion::ask (const juce::File& project,
                                                                                   juce::Component* over,
                                                                                   std::function<void (Answer)> onAnswer)
{
    auto window = std::make_unique<questionwindow::QuestionAlertWindow> (getTitle(), messageFor (project),
                                                                         juce::MessageBoxIconType::NoIcon, over);
    // Order matters: index 0 labels the button that opens the project, index 1 the one that leaves
    // it alone.
    const auto texts = getButtonTexts();
    window->addButton (texts[0], (int) Answer::openAnyway);
    // Either key leaves the other copy's project alone: opening it is the choice to make.
    window->addButton (texts[1], (int) Answer::dontOpen, juce::KeyPress (juce::KeyPress::escapeKey),
                       juce::KeyPress (juce::KeyPress::returnKey));

    return questionwindow::show (std::move (window), texts[1],
                                 [onAnswer = std::move (onAnswer)] (int result)
                                 {
                                     // A window closed by other means than a button counts as Don't Open.
                                     if (onAnswer)
                                         onAnswer (result == (int) Answer::openAnyway ? Answer::openAnyway
                                                                                      : Answer::dontOpen);
                                 });
}
