#pragma once

#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>

/** The call-out "Import clip" that shows a file's conversion to the project's sample rate
    while it runs: what is converted into what, a bar and the share done, and "Cancel".
    "Cancel", Escape and the title's close button all cancel: the callback runs, then the
    call-out closes. Its owner closes it (requestClose) when the conversion ends.

    Message thread only.
*/
class ConversionProgressCallOut : public ModalPanel
{
public:
    /** The message names the file and the rates, e.g. "Converting "take.wav" from 44.1 kHz to
        48 kHz". */
    ConversionProgressCallOut (const juce::String& message, std::function<void()> onCancel);
    ~ConversionProgressCallOut() override;

    /** The share done, 0 to 1 (clamped); repaints the bar. */
    void setProgress (double fractionDone);
    double getProgress() const noexcept { return progress; }

    const juce::String& getMessage() const noexcept { return message; }
    /** What the call-out reads under the message: "42 %". */
    juce::String getProgressText() const;
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

    int getMinWidth() const override { return 460; }
    int getPreferredContentHeight() const override { return 76; }
    int getFooterHeight() const override { return 32; }
    juce::String getTitle() const override { return "Import clip"; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    void contentResize (juce::Rectangle<int>) override {}
    /** Return does nothing: only an explicit Cancel stops a conversion. */
    void triggerPrimaryAction() override {}
    /** Cancels, then closes. */
    void triggerSecondaryAction() override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;

private:
    juce::String message;
    std::function<void()> onCancel;
    double progress = 0.0;
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConversionProgressCallOut)
};
