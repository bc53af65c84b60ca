#pragma once

#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>

// The ready-made modal panel: a titled message beside a severity bar, with up to three
// buttons in its footer ("Cancel" or another secondary, an optional tertiary, the primary),
// shown as an alert or a confirmation. Every button's callback runs before the panel is
// dismissed (and deleted); a callback that shows another panel in the same host has replaced
// it, and the dismissal ends there. Message thread only.

class MessageCallOut : public ModalPanel
{
public:
    struct Config
    {
        juce::String title;
        juce::String message;
        int severity = 0; ///< 0 green, 2 red, anything else amber
        bool showSecondaryButton = false;
        juce::String primaryLabel { "OK" };
        juce::String secondaryLabel { "Cancel" };
        juce::String tertiaryLabel; ///< empty: no tertiary button
        bool primaryIsDestructive = false; ///< the primary button in the red of severity 2
        std::function<void()> primaryCallback;
        std::function<void()> secondaryCallback;
        std::function<void()> tertiaryCallback;
    };

    explicit MessageCallOut (Config config);
    ~MessageCallOut() override;

    /** The colour of the severity bar. */
    juce::Colour getSeverityColour() const;

    int getMinWidth() const override { return 460; }
    /** The wrapped message height (at least 36) plus 20. */
    int getPreferredContentHeight() const override;
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return config.title; }
    const juce::String& getMessage() const noexcept { return config.message; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int>) override {}
    /** The primary callback, then close. */
    void triggerPrimaryAction() override;
    /** The secondary callback, then close: Escape never runs the primary or tertiary action. */
    void triggerSecondaryAction() override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;

    RoundedButton& getPrimaryButton() noexcept { return primaryButton; }
    RoundedButton& getSecondaryButton() noexcept { return secondaryButton; }
    RoundedButton& getTertiaryButton() noexcept { return tertiaryButton; }

private:
    Config config;
    RoundedButton secondaryButton;
    RoundedButton primaryButton;
    RoundedButton tertiaryButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MessageCallOut)
};

/** The application's confirmations. "Cancel" only closes. */
namespace MessageConfigs
{
/** "Import clip", amber: the import deletes or modifies existing clips. */
MessageCallOut::Config makeDestructiveImport (std::function<void()> onImport);

/** "Delete tracks", red: the selected tracks hold clips. */
MessageCallOut::Config makeDeleteTracksClip (std::function<void()> onDelete);

/** "Delete folders", red: "Keep Tracks" (primary) or "Delete All" (tertiary). */
MessageCallOut::Config makeDeleteTracksFolder (std::function<void()> onKeepTracks, std::function<void()> onDeleteAll);

/** "Delete aux bus", red: names the family and how many of its aux bus tracks go (with their
    inserts, automation and the sends to them), for good. */
MessageCallOut::Config makeDeleteAuxBusFamily (const juce::String& familyName, int trackCount,
                                               std::function<void()> onDelete);
} // namespace MessageConfigs
