/*
 * Builds the six transport buttons from one table, lays them out in a centred row and sends a play
 * click to the command manager. The nested button class adds a held-down flag to the common icon
 * button, set and cleared by the mouse handlers and read by paint. The play tint is separate from
 * this: it comes from outside through setPlayActive, not from the click.
 */
#include "Gui/Panels/HeaderBar/ControlsPanel.h"

#include "Debug/PaintProbe.h"
#include "Editing/TransportCommands.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

namespace controls_panel_detail
{
const juce::Colour tint { 0xff8e8694 };
const juce::Colour activeTint { 0xffd7a256 };
constexpr int buttonSize = 24;
constexpr int gap = 8;
constexpr int rowWidth = 6 * buttonSize + 5 * gap; // 184
} // namespace controls_panel_detail

namespace cpd = controls_panel_detail;

//==============================================================================
void ControlsPanel::SvgButton::mouseDown (const juce::MouseEvent& event)
{
    ::SvgButton::mouseDown (event);
    heldDown = true;
    repaint();
}

// The flag is cleared before the base class handles the release, so whatever that sets off finds
// the button no longer held.
void ControlsPanel::SvgButton::mouseUp (const juce::MouseEvent& event)
{
    heldDown = false;
    repaint();
    ::SvgButton::mouseUp (event);
}

// Takes the place of the base class's painting. The icon keeps its proportions, is drawn at half
// opacity while held, and is left out when there is no drawable.
void ControlsPanel::SvgButton::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ControlsPanel::SvgButton", *this, g);
    if (auto* drawable = getDrawable())
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, heldDown ? 0.5f : 1.0f);
}

//==============================================================================
ControlsPanel::ControlsPanel (Edit&, juce::ApplicationCommandManager& manager) : commandManager (manager)
{
    // The table must keep the order of ButtonIndex and have an entry for each slot of buttons: the
    // loop pairs them by position, and buttons[play] relies on it.
    struct Spec
    {
        const char* name;
        SVG_Assets icon;
    };
    // In layout order (ButtonIndex).
    const Spec specs[] = {{"rewind", SVG_Assets::rewind},     {"play", SVG_Assets::play},
                          {"stop", SVG_Assets::stop},         {"record", SVG_Assets::record},
                          {"move-left", SVG_Assets::moveLeft}, {"move-right", SVG_Assets::moveRight}};
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // In this scope SvgButton is the nested class that dims, not the global one it derives
        // from.
        auto button = std::make_unique<SvgButton> (specs[i].icon, cpd::tint);
        button->setName (specs[i].name);
        button->setTintColours (cpd::tint, cpd::activeTint);
        addAndMakeVisible (*button);
        buttons[i] = std::move (button);
    }
    buttons[play]->onClick = [this] { commandManager.invokeDirectly (TransportCommands::playPauseId, true); };
}

ControlsPanel::~ControlsPanel() = default;

void ControlsPanel::setPlayActive (bool active)
{
    buttons[play]->setActive (active);
}

void ControlsPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ControlsPanel", *this, g);
    g.setColour (juce::Colour (0xff252129));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (juce::Colour (0xff2a262e));
    g.drawRoundedRectangle (outlineBounds (getLocalBounds()), 6.0f, 1.0f);
}

void ControlsPanel::resized()
{
    // Six equal columns with 8 px gaps in a 184 x 24 box centred in the panel.
    const auto box = getLocalBounds().withSizeKeepingCentre (cpd::rowWidth, cpd::buttonSize);
    // In a panel of 216 x 56 the box starts at (16, 16), which puts the buttons at x = 16, 48, 80,
    // 112, 144 and 176.
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (box.getX() + (int) i * (cpd::buttonSize + cpd::gap), box.getY(), cpd::buttonSize,
                               cpd::buttonSize);
}
