#pragma once

#include "Gui/Components/Common/tools/RotaryValueMapper.h"
#include "Gui/Components/Common/tools/VerticalVirtualDragRuler.h"

#include "Gui/Components/Common/tools/FaderGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

// The knob of the mixing panels: the knob artwork turned to the value, the value as text
// above it, an optional label below. Dragged vertically (a tenth as far with Command),
// reset to its default with an Alt-click; every gesture is reported as begin, update and
// end. Programmatic setters never call back. Modifier keys come only from the events it is
// given, never from the live keyboard. Message thread.

class RotaryFader : public juce::Component
{
public:
    struct Config
    {
        rotary_value_mapper::ValueDomain domain = rotary_value_mapper::ValueDomain::volumeDb;
        juce::NormalisableRange<float> range { -60.0f, 12.0f };
        float defaultValue = 0.0f;
        std::optional<juce::String> zeroText;
        juce::String unit { " dB" };
        float displayScale = 1.0f;
        int decimals = 1;
    };

    RotaryFader();
    ~RotaryFader() override;

    /** Stores the configuration; the value becomes the default (clamped). No callback. */
    void setConfig (Config config);

    /** Clamps to the range and stores; no callback (owners follow the model with it). */
    void setValue (float value);
    float getValue() const noexcept { return value; }
    float getVolumeDb() const noexcept { return value; }

    void setLabel (std::optional<juce::String> label);

    void setOnGestureBegin (std::function<void (float)> callback) { gesture.begin = std::move (callback); }
    void setOnGestureUpdate (std::function<void (float)> callback) { gesture.update = std::move (callback); }
    void setOnGestureEnd (std::function<void()> callback) { gesture.end = std::move (callback); }

    float valueToNormalized (float real) const;
    float normalizedToValue (float normalized) const;

    /** The value as its token ("-∞", "C", "12.5") and with the unit appended. */
    juce::String formatValueTokenText() const;
    juce::String formatValueText() const;

    /** The vertical span a full-height drag covers: 2 px in from the top and bottom. */
    VerticalVirtualDragRuler::Bounds getDragBounds() const;

    static bool isZeroDisplayValue (float value) { return rotary_value_mapper::isZeroDisplayValue (value); }

    /** Ends a drag in progress (end is called when one was active). */
    void endActiveDragGesture();

    /** The knob's angle for the current value, radians clockwise from straight up. */
    float getKnobAngle() const;

    bool isDragging() const noexcept { return gesture.isDragging(); }
    bool isFineDrag() const noexcept { return gesture.isFine(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

private:
    bool usesDbText() const;
    void storeValue (float newValue);

    std::unique_ptr<juce::Drawable> knob;
    Config config;
    std::optional<juce::String> label;
    float value = 0.0f;
    VerticalVirtualDragRuler ruler;
    FaderGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RotaryFader)
};

/** A knob with a caption strip under it. Message thread. */
class LabelledRotaryFader : public juce::Component
{
public:
    explicit LabelledRotaryFader (juce::String caption);

    RotaryFader& getFader() noexcept { return fader; }
    const RotaryFader& getFader() const noexcept { return fader; }

    void setConfig (RotaryFader::Config config) { fader.setConfig (std::move (config)); }
    void setLabel (juce::String caption);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    RotaryFader fader;
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledRotaryFader)
};
