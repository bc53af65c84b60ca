/*
 * Builds an alert with three buttons, hands it to questionwindow::show and turns the number that
 * comes back into an Answer. The enum values double as the buttons' return values, which ties the
 * buttons to the checks in the callback. The call returns while the question is still open.
 */
#include "App/UnsavedChangesQuestion.h"

#include "App/QuestionWindow.h"

juce::Component::SafePointer<juce::AlertWindow> UnsavedChangesQuestion::ask (const juce::String& projectName,
                                                                             juce::Component* over,
                                                                             std::function<void (Answer)> onAnswer)
{
    auto window = std::make_unique<questionwindow::QuestionAlertWindow> (
        "Unsaved changes", "Save changes to " + projectName + " before closing?", juce::MessageBoxIconType::NoIcon,
        over);
    // The indexes below rely on the order in getButtonTexts: 0 is Cancel, 1 Don't Save, 2 Save.
    const auto texts = getButtonTexts();
    // Cancel has the value 0, the same result as a window closed without a button.
    window->addButton (texts[0], (int) Answer::cancel, juce::KeyPress (juce::KeyPress::escapeKey));
    window->addButton (texts[1], (int) Answer::dontSave);
    window->addButton (texts[2], (int) Answer::save, juce::KeyPress (juce::KeyPress::returnKey));

    // The primary button is found by its text, so this must be the very text given to Save.
    return questionwindow::show (std::move (window), texts[2],
                                  [onAnswer = std::move (onAnswer)] (int result)
                                  {
                                      if (! onAnswer)
                                          return;
                                      // A window closed by other means than a button counts as Cancel.
                                      if (result == (int) Answer::save)
                                          onAnswer (Answer::save);
                                      else if (result == (int) Answer::dontSave)
                                          onAnswer (Answer::dontSave);
                                      else
                                          onAnswer (Answer::cancel);
                                  });
}
