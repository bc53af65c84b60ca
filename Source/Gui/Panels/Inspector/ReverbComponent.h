#pragma once

#include "Gui/Components/Common/tools/VerticalFader.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"

#include <memory>
#include <vector>

class Edit;

/** A "Reverb A" section: a button for the first send added (hidden until there is one), a
    "+" button and a fader, each button row labelled "A:". The interface does not place it
    yet. Message thread only.
*/
class ReverbComponent : public SecondaryContainer
{
public:
    explicit ReverbComponent (const Edit* edit);
    ~ReverbComponent() override;

    /** Adds a send name; the send button shows the first one. */
    void addSend (const juce::String& name);

    const std::vector<juce::String>& getSendNames() const noexcept { return sendNames; }
    RoundedButton& getSendButton() noexcept { return *sendButton; }
    RoundedButton& getAddButton() noexcept { return *addButton; }
    VerticalFader& getFader() noexcept { return fader; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    /** The rows' geometry in the container bounds. */
    struct Rows
    {
        juce::Rectangle<int> sendLabel, sendButton, addLabel, addButton;
    };
    Rows computeRows() const;
    void refreshButtons();

    std::vector<juce::String> sendNames;
    std::unique_ptr<RoundedButton> sendButton;
    std::unique_ptr<RoundedButton> addButton;
    VerticalFader fader;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbComponent)
};
