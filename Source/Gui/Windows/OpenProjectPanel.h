#pragma once

#include "Gui/Components/Common/ui/RoundedButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The "Open Project" page of the project manager: "Browse..." asks for a manifest file and
// hands an existing one to the owner. Message thread only.

class OpenProjectPanel : public juce::Component
{
public:
    OpenProjectPanel();
    ~OpenProjectPanel() override;

    /** Called with the chosen manifest file; skipped when empty. */
    std::function<void (juce::File)> onOpen;

    /** Opens the file chooser ("*.manifest.json"), replacing (and destroying) a pending one. */
    void browse();
    /** The end of the file chooser: an existing file goes to onOpen; anything else (a
        folder, a cancel) is ignored. */
    void fileChosen (const juce::File& result);
    const juce::FileChooser* getFileChooser() const noexcept { return fileChooser.get(); }

    RoundedButton& getBrowseButton() noexcept { return browseButton; }

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    RoundedButton browseButton {"Browse...", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 13.0f};
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenProjectPanel)
};
