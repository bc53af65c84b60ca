/*
 * Shows a main-volume fader beside up to two knobs and connects them to the controller. The
 * constructor fills one controller binding per control with a parameter key, a getter, a setter
 * and a way to install gesture callbacks. setPresentation then decides which controls are visible,
 * mixed and configured, and lays them out again. Values travel separately, through the setters. A
 * knob held by setControlHeld keeps its configuration until release, so hold and release must come
 * in pairs.
 */
#include "Gui/Panels/Inspector/VolumeAndPan.h"

#include "Automation/NativeParameterKeys.h"
#include "Gui/Components/Common/ui/Fonts.h"

namespace inspector
{
void drawControlLabel (juce::Graphics& g, juce::Rectangle<int> strip, const juce::String& text, bool isMixed, int dotX)
{
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (11.0f, Fonts::regular));
    // A narrow side panel leaves a control's strip narrower than its name: the name is
    // narrowed to fit, and ends in an ellipsis only when even that is not enough.
    g.drawFittedText (text, strip.reduced (2, 0), juce::Justification::centred, 1, 0.7f);

    // dotX is in the same coordinates as the strip, not relative to its left edge.
    if (isMixed)
    {
        g.setColour (juce::Colour (0xfff9b03f).withAlpha (0.8f));
        g.fillEllipse ((float) dotX, (float) strip.getY() + 4.0f, 4.0f, 4.0f);
    }
}
} // namespace inspector

//==============================================================================
VolumeAndPan::MainVolumeControl::MainVolumeControl()
{
    addAndMakeVisible (fader);
}

void VolumeAndPan::MainVolumeControl::resized()
{
    const auto strip = std::min (getHeight(), 16);
    // The fader takes what the label strip leaves, within 120 to 250 px: a control 206 px high
    // gives it 190.
    fader.setBounds (0, 0, getWidth(), juce::jlimit (120, 250, getHeight() - strip));
}

void VolumeAndPan::MainVolumeControl::paint (juce::Graphics& g)
{
    const auto strip = std::min (getHeight(), 16);
    inspector::drawControlLabel (g, {0, getHeight() - strip, getWidth(), strip}, "Main Volume", isMixed, getWidth() - 8);
}

VolumeAndPan::LabelledKnob::LabelledKnob (juce::String text) : label (std::move (text))
{
    addAndMakeVisible (knob);
}

void VolumeAndPan::LabelledKnob::resized()
{
    knob.setBounds (0, 0, getWidth(), getHeight() - std::min (getHeight(), 16));
}

void VolumeAndPan::LabelledKnob::paint (juce::Graphics& g)
{
    const auto strip = std::min (getHeight(), 16);
    inspector::drawControlLabel (g, {0, getHeight() - strip, getWidth(), strip}, label, isMixed, getWidth() - 8);
}

//==============================================================================
VolumeAndPan::VolumeAndPan()
    : SecondaryContainer (nullptr),
      mainVolumeControl (std::make_unique<MainVolumeControl>()),
      panKnob (std::make_unique<LabelledKnob> ("Pan")),
      widthKnob (std::make_unique<LabelledKnob> ("Width"))
{
    setTitle ("Volume & pan");

    // The controls are added hidden; a presentation makes them visible.
    for (juce::Component* control : {(juce::Component*) mainVolumeControl.get(), (juce::Component*) panKnob.get(),
                                     (juce::Component*) widthKnob.get()})
        addChildComponent (control);

    // Builds the function that installs gesture callbacks on one control. It captures the control
    // by reference, which holds because each control is created once, above, and not replaced.
    const auto onto = [] (auto& control)
    {
        return [&control] (VolumeAndPanController::GestureCallbacks callbacks)
        {
            control.setOnGestureBegin (std::move (callbacks.onGestureBegin));
            control.setOnGestureUpdate (std::move (callbacks.onGestureUpdate));
            control.setOnGestureEnd (std::move (callbacks.onGestureEnd));
        };
    };

    *controller.getBinding (VolumeAndPanController::mainVolume) = {
        NativeParameterKeys::volume, [this] { return getMainVolumeValue(); }, [this] (float v) { setMainVolumeValue (v); },
        onto (mainVolumeControl->fader)};
    *controller.getBinding (VolumeAndPanController::pan) = {
        NativeParameterKeys::pan, [this] { return getPanValue(); }, [this] (float v) { setPanValue (v); }, onto (panKnob->knob)};
    *controller.getBinding (VolumeAndPanController::width) = {
        NativeParameterKeys::width, [this] { return getWidthValue(); }, [this] (float v) { setWidthValue (v); },
        onto (widthKnob->knob)};
}

VolumeAndPan::~VolumeAndPan() = default;

void VolumeAndPan::setPresentation (Presentation p)
{
    // Must be stored before resized runs, which reads it to decide which knobs get a place.
    presentation = std::move (p);
    applyMainVolumePresentation (presentation.mainVolume);
    applyKnobPresentation (*panKnob, presentation.pan, 0.0f);
    applyKnobPresentation (*widthKnob, presentation.width, 1.0f);
    resized();
    repaint();
}

void VolumeAndPan::clearPresentation()
{
    // An empty presentation hides all three controls and puts the knobs back to their fallbacks,
    // except one that is held, which keeps its value.
    setPresentation ({});
}

void VolumeAndPan::applyMainVolumePresentation (const std::optional<ControlPresentation>& p)
{
    // The fader takes only its visibility and mixed state from the presentation; knobConfig is not
    // used here, so nothing has to be deferred while it is dragged.
    mainVolumeControl->setVisible (p.has_value() && p->visible);
    mainVolumeControl->isMixed = p.has_value() && p->isMixed;
    mainVolumeControl->repaint();
}

void VolumeAndPan::applyKnobPresentation (LabelledKnob& knob, const std::optional<ControlPresentation>& p, float fallback)
{
    knob.setVisible (p.has_value() && p->visible);
    knob.isMixed = p.has_value() && p->isMixed;
    knob.repaint();

    // Without a presentation the label and any waiting configuration stay as they are.
    if (! p)
    {
        if (! knob.held)
            knob.knob.setValue (fallback);
        return;
    }

    knob.label = p->label;

    // A further presentation during the same hold overwrites the waiting configuration, so only
    // the latest is applied at release.
    if (knob.held)
        knob.pendingConfig = p->knobConfig;
    else
        knob.knob.setConfig (p->knobConfig);
}

void VolumeAndPan::setControlHeld (VolumeAndPanController::ControlId id, bool held)
{
    // The main volume maps to null and is ignored, since it has no configuration to defer.
    auto* knob = id == VolumeAndPanController::pan ? panKnob.get() : id == VolumeAndPanController::width ? widthKnob.get() : nullptr;

    if (knob == nullptr)
        return;

    knob->held = held;

    if (! held && knob->pendingConfig)
    {
        // Applied at release; the binder pushes the real value right after.
        const auto value = knob->knob.getValue();
        // The exchange empties pendingConfig, so it is applied once. Configuring resets the value,
        // hence the value saved before and set again after.
        knob->knob.setConfig (*std::exchange (knob->pendingConfig, std::nullopt));
        knob->knob.setValue (value);
    }
}

// Without a control the getters answer 0, 0 and 1; for pan and width these equal the fallbacks
// that setPresentation passes.
float VolumeAndPan::getMainVolumeValue() const { return mainVolumeControl != nullptr ? mainVolumeControl->fader.getValue() : 0.0f; }
void VolumeAndPan::setMainVolumeValue (float db) { mainVolumeControl->fader.setValue (db); }
float VolumeAndPan::getPanValue() const { return panKnob != nullptr ? panKnob->knob.getValue() : 0.0f; }
void VolumeAndPan::setPanValue (float value) { panKnob->knob.setValue (value); }
float VolumeAndPan::getWidthValue() const { return widthKnob != nullptr ? widthKnob->knob.getValue() : 1.0f; }
void VolumeAndPan::setWidthValue (float value) { widthKnob->knob.setValue (value); }

void VolumeAndPan::resized()
{
    // Without a main volume entry nothing is placed, and the knobs keep their old bounds too.
    if (! presentation.mainVolume || mainVolumeControl == nullptr)
        return;

    const auto area = getContainerBounds();
    const auto x = area.getX();
    const auto y = area.getY();
    const auto innerW = std::max (0, area.getWidth() - 16);
    const auto innerH = std::max (0, area.getHeight() - 16);

    // About three quarters of the inner width go to the knobs and the rest to the fader, 8 px
    // apart. A container 256 px wide has 240 inside: t is 180, the knob area 172, the gap 8 and
    // the fader 60. The minimums keep each width from going negative in a tiny container.
    const auto t = innerW - innerW / 4;
    const auto knobAreaW = std::min (t > 8 ? t - 8 : 0, innerW);
    const auto gap = std::min (innerW - knobAreaW, 8);
    const auto faderW = innerW - knobAreaW - gap;
    // The fader stops growing at 206 px and is then centred: an inner height of 250 puts it 22 px
    // further down.
    const auto faderH = std::min (innerH, 206);
    mainVolumeControl->setBounds (x + 8 + knobAreaW + gap, y + 8 + (innerH - faderH) / 2, faderW, faderH);

    const auto shown = [] (const std::optional<ControlPresentation>& p) { return p.has_value() && p->visible; };
    std::vector<LabelledKnob*> knobs;

    if (shown (presentation.pan))
        knobs.push_back (panKnob.get());
    if (shown (presentation.width))
        knobs.push_back (widthKnob.get());

    if (knobs.size() == 1)
    {
        // Centres the 64 x 76 knob in the knob area: -24 is the 8 px margin less half of 64, and
        // -30 the margin less half of 76.
        knobs[0]->setBounds (x + knobAreaW / 2 - 24, y + innerH / 2 - 30, 64, 76);
    }
    else if (knobs.size() == 2)
    {
        // Shares the spare width equally before, between and after the knobs: an area of 172
        // leaves 44, so s is 14 and the knobs start at x + 22 and x + 100. Below 128 s is 0 and
        // they touch.
        const auto s = std::max (0, knobAreaW - 128) / 3;
        knobs[0]->setBounds (x + 8 + s, y + innerH / 2 - 30, 64, 76);
        knobs[1]->setBounds (x + 8 + s + 64 + s, y + innerH / 2 - 30, 64, 76);
    }
}
