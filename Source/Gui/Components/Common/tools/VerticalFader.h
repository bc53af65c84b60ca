#pragma once

#include "Gui/Components/Common/tools/FaderGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The volume fader: a level in dB from -144 to +12 on the volume law. Only the cap can be
// dragged (a press on the track does nothing); Command gives a fine drag linear in dB, an
// Alt-click resets to 0 dB; every gesture is reported as begin, update and end, and setValue
// never calls back. Modifier keys come only from the events it is given. Message thread.

class VerticalFader : public juce::Component
{
public:
    /** The cap's travel: its top at +12 dB and at -144 dB, and its height. */
    struct DragGeometry
    {
        float highestTop = 0.0f;
        float lowestTop = 0.0f;
        float capHeight = 0.0f;
    };

    VerticalFader();
    ~VerticalFader() override;

    /** Clamps to [-144, +12] and stores; no callback. */
    void setValue (float db);
    float getValue() const noexcept { return value; }
    float getVolumeDb() const noexcept { return value; }

    void setOnGestureBegin (std::function<void (float)> callback) { gesture.begin = std::move (callback); }
    void setOnGestureUpdate (std::function<void (float)> callback) { gesture.update = std::move (callback); }
    void setOnGestureEnd (std::function<void()> callback) { gesture.end = std::move (callback); }

    /** Takes the level at which the cap's top would be at capTop. */
    void updateValueFromPosition (float capTop, bool notify);

    /** Ends a drag in progress (end is called when one was active). */
    void endActiveDragGesture();

    //==============================================================================
    // Layout, computed from the bounds and the artwork's own bounds.
    DragGeometry getDragGeometry() const;
    float getCurrentButtonTopY() const;
    juce::Rectangle<float> getCurrentButtonBounds() const;
    float getCenteredLineX() const;
    float getVolumeDbFromPosition (float capTop) const;

    bool isDragging() const noexcept { return gesture.isDragging(); }
    bool isFineDrag() const noexcept { return gesture.isFine(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;

private:
    struct Layout
    {
        bool valid = false;
        float top = 0.0f;   ///< where the track's top goes
        float travel = 0.0f; ///< the track's drawn height
        float scale = 0.0f;  ///< for both drawables
        juce::Rectangle<float> trackOwn, capOwn;
        float highestTop = 0.0f, lowestTop = 0.0f;
    };

    Layout computeLayout() const;
    float capTopFor (const Layout& layout, float db) const;

    std::unique_ptr<juce::Drawable> track;
    std::unique_ptr<juce::Drawable> cap;
    float value = 0.0f;
    float grabOffset = 0.0f;
    float lastCapTop = 0.0f;
    FaderGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalFader)
};

/** A vertical fader with a caption under it; the fader gets 120 to 250 px of height.
    Message thread. */
class LabelledVerticalFader : public juce::Component
{
public:
    explicit LabelledVerticalFader (juce::String caption);

    VerticalFader& getFader() noexcept { return fader; }
    float getValue() const noexcept { return fader.getValue(); }
    void setValue (float db) { fader.setValue (db); }
    void setLabel (juce::String caption);
    int getLabelHeight() const noexcept { return caption.isNotEmpty() ? 16 : 0; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    VerticalFader fader;
    juce::String caption;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelledVerticalFader)
};
