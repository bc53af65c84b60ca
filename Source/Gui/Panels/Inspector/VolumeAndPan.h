#pragma once

#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Panels/Inspector/VolumeAndPanController.h"

#include <memory>
#include <optional>

/** The inspector's "Volume & pan" section: a main-volume fader and up to two knobs, "Pan"
    and "Width". It knows nothing of tracks: a binder presents it, pushes values through the
    controller's setters and receives gestures through its callbacks. A control whose
    targets disagree shows a small orange dot right of its label.

    While a control is held (setControlHeld), a new presentation does not re-configure it:
    configuring a knob resets its value, which would jump under the user's drag. The held
    control's configuration is applied when it is released.

    Message thread only.
*/
class VolumeAndPan : public SecondaryContainer
{
public:
    struct ControlPresentation
    {
        juce::String label;
        RotaryFader::Config knobConfig;
        bool visible = false;
        bool isMixed = false;
    };

    struct Presentation
    {
        std::optional<ControlPresentation> mainVolume;
        std::optional<ControlPresentation> pan;
        std::optional<ControlPresentation> width;
    };

    /** The fader with "Main Volume" in a strip below it. */
    class MainVolumeControl : public juce::Component
    {
    public:
        MainVolumeControl();
        void resized() override;
        void paint (juce::Graphics& g) override;

        VerticalFader fader;
        bool isMixed = false;
    };

    /** A knob with its label in a strip below it. */
    class LabelledKnob : public juce::Component
    {
    public:
        explicit LabelledKnob (juce::String label);
        void resized() override;
        void paint (juce::Graphics& g) override;

        RotaryFader knob;
        juce::String label;
        bool isMixed = false;
        bool held = false;                                ///< a gesture runs on it
        std::optional<RotaryFader::Config> pendingConfig; ///< applied at release
    };

    VolumeAndPan();
    ~VolumeAndPan() override;

    int getPreferredHeight() const { return 220; }

    void setPresentation (Presentation presentation);
    void clearPresentation();
    void applyMainVolumePresentation (const std::optional<ControlPresentation>& presentation);
    void applyKnobPresentation (LabelledKnob& knob, const std::optional<ControlPresentation>& presentation, float fallback);

    /** A gesture runs (or stopped) on the control; releasing applies a deferred configuration. */
    void setControlHeld (VolumeAndPanController::ControlId id, bool held);

    VolumeAndPanController& getController() noexcept { return controller; }
    const Presentation& getPresentation() const noexcept { return presentation; }

    float getMainVolumeValue() const;
    void setMainVolumeValue (float db);
    float getPanValue() const;
    void setPanValue (float value);
    float getWidthValue() const;
    void setWidthValue (float value);

    MainVolumeControl& getMainVolumeControl() noexcept { return *mainVolumeControl; }
    LabelledKnob& getPanKnob() noexcept { return *panKnob; }
    LabelledKnob& getWidthKnob() noexcept { return *widthKnob; }

    void resized() override;

private:
    //==============================================================================
    VolumeAndPanController controller;
    Presentation presentation;
    std::unique_ptr<MainVolumeControl> mainVolumeControl;
    std::unique_ptr<LabelledKnob> panKnob;
    std::unique_ptr<LabelledKnob> widthKnob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VolumeAndPan)
};

namespace inspector
{
/** The label strip of the section's controls and the send knobs: the text centred in
    ffe0dde3, and when mixed the 4 x 4 px dot in fff9b03f at 80 % at (dotX, strip top + 4). */
void drawControlLabel (juce::Graphics& g, juce::Rectangle<int> strip, const juce::String& text, bool isMixed, int dotX);
} // namespace inspector
