/*
 * Wraps a combo box so that its owner works with string keys while the box works with integer ids;
 * two maps, rebuilt together by setItems, translate between them. A look object held by the list
 * draws the box and its popup, and the colour and font setters keep it in step with the list. With
 * an onPressed callback the list stops being a chooser for the mouse: clicks pass through the box
 * and run the callback. Keys are handled by the list itself, since the box does not take focus.
 */
#include "Gui/Components/Common/ui/SelectableList.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OutlineBounds.h"

//==============================================================================
void SelectableList::SelectableListLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

void SelectableList::SelectableListLookAndFeel::drawPopupMenuItem (
    juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
    bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
    const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Passed on unchanged: the base class takes its colours from the ids the list sets on this
    // look.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                             shortcutKeyText, icon, textColour);
}

juce::Font SelectableList::SelectableListLookAndFeel::getPopupMenuFont() { return Fonts::p (fontSize, Fonts::regular); }

void SelectableList::SelectableListLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int,
                                                              int, int, juce::ComboBox&)
{
    const juce::Colour outline (0xff2a262e);
    g.setColour (fillColour);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 4.0f);
    g.setColour (outline);
    // Moved in by half a pixel with a radius smaller by the same amount, the outline follows the
    // corners of the fill.
    g.drawRoundedRectangle (outlineBounds (juce::Rectangle<int> (width, height)), 3.5f, 1.0f);

    // The outline's colour would hide the arrow on the fill: it takes the secondary text colour.
    g.setColour (juce::Colour (0xff8e8694));
    const float middle = (float) height / 2.0f;
    juce::Path arrow;
    arrow.addTriangle ((float) width - 16.0f, middle - 2.0f, (float) width - 10.0f, middle - 2.0f, (float) width - 13.0f,
                       middle + 4.0f);
    g.fillPath (arrow);
}

void SelectableList::SelectableListLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends 20 px before the right edge, clear of the arrow. In a box 120 wide it covers
    // 8 to 100 and the arrow 104 to 110.
    label.setBounds (8, 0, box.getWidth() - 28, box.getHeight());
    label.setFont (Fonts::p (fontSize, Fonts::regular));
}

//==============================================================================
SelectableList::SelectableList()
{
    // The popup reads colour ids while drawComboBox reads fillColour directly, so the ids must be
    // filled from the fields here and again whenever the fields change.
    look.setColour (juce::PopupMenu::backgroundColourId, look.fillColour);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, look.highlightColour);
    look.setColour (juce::PopupMenu::textColourId, juce::Colour (0xff8e8694));
    look.setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff8e8694));
    comboBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xff8e8694));
    comboBox.setLookAndFeel (&look);
    // Focus belongs to the list, and only once a focus order enables it.
    comboBox.setWantsKeyboardFocus (false);
    comboBox.setMouseClickGrabsKeyboardFocus (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (comboBox);
}

// JUCE asserts when a look is destroyed while a component still uses it, so the box lets go of it
// first.
SelectableList::~SelectableList() { comboBox.setLookAndFeel (nullptr); }

// Clearing the box also drops the selection, without telling listeners; an owner that wants to
// keep it must set the key again afterwards.
void SelectableList::setItems (const std::vector<Item>& items)
{
    comboBox.clear (juce::dontSendNotification);
    idsByKey.clear();
    keysById.clear();
    // JUCE reserves id 0 for no selection, so ids start at 1 and getSelectedKey finds no entry for
    // 0.
    int nextId = 1;
    for (const auto& item : items)
    {
        // An empty key stands for no selection and cannot name an item; of equal keys the first
        // wins. Keys a, empty, a, b give a the id 1 and b the id 2.
        if (item.key.isEmpty() || idsByKey.count (item.key) != 0)
            continue;
        comboBox.addItem (item.label, nextId);
        idsByKey[item.key] = nextId;
        keysById[nextId] = item.key;
        ++nextId;
    }
}

juce::String SelectableList::getSelectedKey() const
{
    const auto found = keysById.find (comboBox.getSelectedId());
    return found != keysById.end() ? found->second : juce::String();
}

void SelectableList::setSelectedKey (const juce::String& key, juce::NotificationType notification)
{
    if (key.isEmpty())
    {
        comboBox.setSelectedItemIndex (-1, notification);
        return;
    }
    // An unknown key leaves the current selection as it is.
    if (const auto found = idsByKey.find (key); found != idsByKey.end())
        comboBox.setSelectedId (found->second, notification);
}

void SelectableList::setOnPressed (std::function<void()> callback)
{
    onPressed = std::move (callback);
    // The track header's selector runs its own action: clicks must reach the list, not open the popup.
    comboBox.setInterceptsMouseClicks (onPressed == nullptr, onPressed == nullptr);
}

void SelectableList::setTextColour (juce::Colour colour)
{
    // The closed box takes its text colour from its own id, the popup from the look, so both are
    // set.
    comboBox.setColour (juce::ComboBox::textColourId, colour);
    look.setColour (juce::PopupMenu::textColourId, colour);
    look.setColour (juce::PopupMenu::highlightedTextColourId, colour);
    repaint();
}

void SelectableList::setBackgroundColours (juce::Colour fill, juce::Colour highlight)
{
    look.fillColour = fill;
    look.highlightColour = highlight;
    look.setColour (juce::PopupMenu::backgroundColourId, fill);
    look.setColour (juce::PopupMenu::highlightedBackgroundColourId, highlight);
    comboBox.repaint();
    repaint();
}

void SelectableList::setFontSize (float size)
{
    fontSize = size;
    // The popup asks the look for its font, so the size has to be stored there too.
    look.fontSize = size;
    comboBox.resized(); // the label takes the new font
    repaint();
}

void SelectableList::setKeyboardHighlighted (bool highlighted)
{
    if (keyboardHighlighted == highlighted)
        return;
    keyboardHighlighted = highlighted;
    repaint();
}

void SelectableList::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isLeftButtonDown() && onPressed)
        onPressed();
}

// The box fills the whole list, so a ring drawn in paint would be hidden beneath it.
void SelectableList::paintOverChildren (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("SelectableList", *this, g);
    if (! keyboardHighlighted)
        return;
    g.setColour (juce::Colour (0xffd7a256));
    g.drawRoundedRectangle (outlineBounds (getLocalBounds()), 4.0f, 1.5f);
}

bool SelectableList::keyPressed (const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    // Tab is consumed even without a callback, which keeps the default focus traversal from acting
    // on it. The callback gets true for Shift, meaning backwards.
    if (code == juce::KeyPress::tabKey)
    {
        if (onTabRequested)
            onTabRequested (key.getModifiers().isShiftDown());
        return true;
    }
    // Return and Space with a modifier are left to others, such as shortcuts. Mouse buttons are
    // taken out first because JUCE keeps them in the same flags.
    const bool plain = key.getModifiers().withoutMouseButtons() == juce::ModifierKeys();
    if (onPressed && plain && (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey))
    {
        onPressed();
        return true;
    }
    const bool back = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;
    const bool forward = code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey;
    if (! back && ! forward)
        return false;

    if (const int n = comboBox.getNumItems(); n > 0)
    {
        // The selection wraps: with three items, back from index 0 gives (0 + 2) % 3 = 2 and
        // forward from 2 gives 0. Adding n - 1 instead of subtracting 1 keeps the remainder from
        // going negative. No selection is index -1 and counts as 0.
        const int i = juce::jmax (0, comboBox.getSelectedItemIndex());
        comboBox.setSelectedItemIndex (back ? (i + n - 1) % n : (i + 1) % n, juce::sendNotificationSync);
    }
    // Arrow keys are consumed even when the list is empty, so they do not reach a parent.
    return true;
}

void SelectableList::focusGained (FocusChangeType)
{
    // Focus and setKeyboardHighlighted write the same flag, so the later of the two decides
    // whether the ring shows.
    keyboardHighlighted = true;
    repaint();
}

void SelectableList::focusLost (FocusChangeType)
{
    keyboardHighlighted = false;
    repaint();
}

void SelectableList::resized() { comboBox.setBounds (getLocalBounds()); }
