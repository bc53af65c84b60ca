/*
 * Draws a box with two labelled button rows on the left and a fader on the right. The first row
 * belongs to the first send and stays hidden until addSend supplies a name; the second is always
 * shown. resized and paint both take their rectangles from computeRows, so the labels painted by
 * hand stay aligned with the buttons.
 */
#include "Gui/Panels/Inspector/ReverbComponent.h"

#include "Gui/Components/Common/ui/Fonts.h"

#include <algorithm>

ReverbComponent::ReverbComponent (const Edit* editToShow)
    : SecondaryContainer (editToShow),
      sendButton (std::make_unique<RoundedButton> ("+", RoundedButton::State::normal,
                                                   RoundedButton::ButtonType::secondary, 12.0f)),
      addButton (std::make_unique<RoundedButton> ("+", RoundedButton::State::normal,
                                                  RoundedButton::ButtonType::secondary, 12.0f))
{
    setTitle ("Reverb A");
    addAndMakeVisible (*sendButton);
    addAndMakeVisible (*addButton);
    addAndMakeVisible (fader);
    refreshButtons();
}

ReverbComponent::~ReverbComponent() = default;

void ReverbComponent::addSend (const juce::String& name)
{
    sendNames.push_back (name);
    refreshButtons();
    resized();
    repaint();
}

void ReverbComponent::refreshButtons()
{
    sendButton->setVisible (! sendNames.empty());
    if (! sendNames.empty())
    {
        sendButton->setState (RoundedButton::State::normal);
        // The button carries the first name added; later sends leave its label as it is.
        sendButton->setLabel (sendNames.front());
    }
    addButton->setState (RoundedButton::State::normal);
    addButton->setLabel ("+");
}

ReverbComponent::Rows ReverbComponent::computeRows() const
{
    const auto c = getContainerBounds();
    // Heights are handed out from the top: 80 gives 72 after the margins, then rows of 32 and 32
    // with a gap of 8, while 50 leaves the second row only 2.
    int e = std::max (0, c.getHeight() - 8);
    const int rowH = std::min (e, 32);
    e -= rowH;
    const int gap = std::min (e, 8);
    const int row2H = std::min (e - gap, 32);
    const int column = c.getWidth() < 8 ? 0 : c.getWidth() < 89 ? c.getWidth() - 8 : 81;
    const int labelW = std::min (column, 18);
    const int buttonX = c.getX() + labelW + 6;
    const int buttonW = std::max (0, column - labelW - 2);
    const int sendY = c.getY() + 4;
    const int addY = c.getY() + rowH + gap + 4;
    return {{c.getX() + 4, sendY, labelW, rowH},
            {buttonX, sendY, buttonW, rowH},
            {c.getX() + 4, addY, labelW, row2H},
            {buttonX, addY, buttonW, row2H}};
}

void ReverbComponent::resized()
{
    const int w = getWidth();
    // Starts right of the button column and keeps 4 px free at the right: a width of 200 gives
    // 107, ending at 196.
    fader.setBounds (89, 4, w - 89 > 4 ? w - 93 : 0, std::max (0, getHeight() - 8));
    const auto rows = computeRows();
    sendButton->setBounds (rows.sendButton);
    addButton->setBounds (rows.addButton);
}

void ReverbComponent::paint (juce::Graphics& g)
{
    SecondaryContainer::paint (g);
    const auto rows = computeRows();
    g.setColour (juce::Colour (0xffe0dde3));
    g.setFont (Fonts::p (12.0f, Fonts::regular));
    if (sendButton->isVisible())
        g.drawText ("A:", rows.sendLabel, juce::Justification::centredLeft, false);
    g.drawText ("A:", rows.addLabel, juce::Justification::centredLeft, false);
}
