/*
 * Builds settings rows: the base class paints the label and reserves its space, and the row places
 * the controls of its kind in what remains. The constructor creates just the controls that kind
 * uses, so later methods find their target by testing for null or by switching on the kind.
 * Changes of a control arrive at onChange, button clicks at onButtonClicked. The factories fill
 * the controls first and then derive a preferred width from estimated text widths, which resized
 * limits to the space available. A row made directly with the constructor starts with a preferred
 * width of 0.
 */
#include "Gui/Components/Common/ui/BasicSettingComponent.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/Fonts.h"

namespace setting_row_detail
{
constexpr int controlHeight = 24;
constexpr int checkboxSize = 18;
constexpr int buttonWidth = 90;

std::unique_ptr<juce::Label> makeGreyLabel()
{
    auto label = std::make_unique<juce::Label>();
    label->setFont (Fonts::p (14.0f, Fonts::regular));
    label->setColour (juce::Label::textColourId, juce::Colour (0xff8e8694));
    return label;
}

/** The main part of an area of width w split into a main part, a 4 px gap and a side part of
    width s: the main part shrinks first, then the gap. */
int mainPartWidth (int w, int s) { return w - s - juce::jmin (w - s, 4); }
} // namespace setting_row_detail

namespace srd = setting_row_detail;

//==============================================================================
void ParameterSetting::load()
{
    // Calling an empty std::function would throw, so an unset callback is skipped.
    if (onLoad)
        onLoad();
}

//==============================================================================
StandardParameterRow::StandardParameterRow (const juce::String& labelText) : label (labelText) {}

void StandardParameterRow::setLabelWidth (int width)
{
    labelWidth = width;
    repaint();
}

juce::Rectangle<int> StandardParameterRow::controlArea() const
{
    auto area = getLocalBounds();
    // With the default label width of 120, a 300 px row leaves an area at x 132 that is 168 px
    // wide. A row of 132 px or less leaves an area of zero width at its right edge.
    area.removeFromLeft (juce::jmin (area.getWidth(), labelWidth + 12));
    return area;
}

void StandardParameterRow::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("StandardParameterRow", *this, g);
    // Centres a text band about 20 px high. A height of 30 gives c = 5 and 20 px of text; a height
    // of 10 gives c = -5 and still 20 px, overhanging equally above and below.
    const int c = (getHeight() - 20) / 2;
    g.setColour (juce::Colour (0xff8e8694));
    g.setFont (Fonts::p (14.0f, Fonts::regular));
    // The right alignment sets the text against the gap before the control; the final true
    // shortens a label that does not fit with an ellipsis.
    g.drawText (label, 0, c, juce::jmax (0, juce::jmin (getWidth(), labelWidth)), juce::jmax (0, getHeight() - 2 * c),
                juce::Justification::centredRight, true);
}

//==============================================================================
int BasicSettingComponent::estimateTextWidth (const juce::String& text)
{
    // Spaces count as characters: "Rate: 10" loses its colon, leaving 7 characters and an estimate
    // of 49 px. No font is measured, so the result is approximate.
    return 7 * text.removeCharacters (",.:").length();
}

int BasicSettingComponent::dropdownWidthFor (const std::vector<SelectableList::Item>& items)
{
    // The longest label decides, not the selected one, so the width need not change with the
    // selection. Labels "Off" and "Stereo" give 40 + 42 = 82.
    int longest = 0;
    for (const auto& item : items)
        longest = juce::jmax (longest, estimateTextWidth (item.label));
    return 40 + longest;
}

BasicSettingComponent::BasicSettingComponent (const juce::String& labelText, Kind rowKind)
    : StandardParameterRow (labelText), kind (rowKind)
{
    // Editors, suffix and button start with empty text; the factories fill in what they were
    // given. A new kind needs a case here as well as in the switches for width, tab requests and
    // layout.
    switch (kind)
    {
        case Kind::Checkbox: checkboxControl = std::make_unique<Checkbox>(); break;
        case Kind::Dropdown: dropdownControl = std::make_unique<SelectableList>(); break;
        case Kind::TextInput: textEditor = std::make_unique<EditableTextV2> (juce::String()); break;
        case Kind::TextInputWithSuffix:
            textEditor = std::make_unique<EditableTextV2> (juce::String());
            suffixLabel = srd::makeGreyLabel();
            break;
        case Kind::TextInputWithDropdown:
            textEditor = std::make_unique<EditableTextV2> (juce::String());
            secondDropdown = std::make_unique<SelectableList>();
            break;
        case Kind::TextWithButton:
            textLabel = srd::makeGreyLabel();
            button = std::make_unique<RoundedButton> (juce::String(), RoundedButton::State::normal,
                                                      RoundedButton::ButtonType::secondary, 12.0f);
            break;
    }

    // The casts give the braced list a single element type, since the controls have different
    // classes. A null pointer stays null through the cast, so the check below still skips absent
    // controls.
    for (juce::Component* control : { (juce::Component*) checkboxControl.get(), (juce::Component*) dropdownControl.get(),
                                       (juce::Component*) textEditor.get(), (juce::Component*) suffixLabel.get(),
                                       (juce::Component*) secondDropdown.get(), (juce::Component*) textLabel.get(),
                                       (juce::Component*) button.get() })
        if (control != nullptr)
            addAndMakeVisible (control);

    // Tests onChange when the control fires, not now, so the owner can assign it after
    // construction. Each control keeps its own copy of this lambda, and the captured row owns
    // those controls.
    auto notifyChange = [this] {
        if (onChange)
            onChange();
    };
    if (checkboxControl != nullptr)
        checkboxControl->onClick = notifyChange;
    if (dropdownControl != nullptr)
        dropdownControl->comboBox.onChange = notifyChange;
    if (secondDropdown != nullptr)
        secondDropdown->comboBox.onChange = notifyChange;
    if (textEditor != nullptr)
        textEditor->onTextChange = notifyChange;
    // A click is an action, not a change of value, so it is reported separately from onChange.
    if (button != nullptr)
        button->onClick = [this] {
            if (onButtonClicked)
                onButtonClicked();
        };
}

BasicSettingComponent::~BasicSettingComponent() = default;

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::checkbox (const juce::String& label)
{
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::Checkbox);
    row->computePreferredControlWidth();
    return row;
}

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::dropdown (const juce::String& label,
                                                                        const std::vector<SelectableList::Item>& items)
{
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::Dropdown);
    row->dropdownControl->setItems (items);
    // Must be set before computePreferredControlWidth, which copies it for this kind.
    row->preferredDropdownWidth = dropdownWidthFor (items);
    row->computePreferredControlWidth();
    return row;
}

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::textInput (const juce::String& label)
{
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::TextInput);
    row->computePreferredControlWidth();
    return row;
}

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::textInputWithSuffix (const juce::String& label,
                                                                                   const juce::String& suffix)
{
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::TextInputWithSuffix);
    // The suffix has to be in place before the width is computed, because its text is part of the
    // sum.
    row->suffixLabel->setText (suffix, juce::dontSendNotification);
    row->computePreferredControlWidth();
    return row;
}

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::textInputWithDropdown (
    const juce::String& label, const std::vector<SelectableList::Item>& items)
{
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::TextInputWithDropdown);
    row->secondDropdown->setItems (items);
    row->preferredDropdownWidth = dropdownWidthFor (items);
    row->computePreferredControlWidth();
    return row;
}

std::unique_ptr<BasicSettingComponent> BasicSettingComponent::textWithButton (const juce::String& label,
                                                                              const juce::String& buttonLabel)
{
    // No width is computed for this kind: resized spreads the text and the button over the whole
    // control area.
    auto row = std::make_unique<BasicSettingComponent> (label, Kind::TextWithButton);
    row->button->setLabel (buttonLabel);
    return row;
}

void BasicSettingComponent::computePreferredControlWidth()
{
    const auto editorText = textEditor != nullptr ? textEditor->getText() : juce::String();
    switch (kind)
    {
        case Kind::Checkbox: preferredControlWidth = srd::checkboxSize; break;
        case Kind::Dropdown: preferredControlWidth = preferredDropdownWidth; break;
        case Kind::TextInput: preferredControlWidth = 40 + estimateTextWidth (editorText); break;
        case Kind::TextInputWithSuffix:
            // Matches the split in resized: the suffix takes 40 + its estimate and the gap 4,
            // which leaves the editor 40 + its own estimate. "440" with "Hz" gives 84 + 21 + 14 =
            // 119, split into 61 + 4 + 54.
            preferredControlWidth = 84 + estimateTextWidth (editorText) + estimateTextWidth (suffixLabel->getText());
            break;
        case Kind::TextInputWithDropdown:
            // The 44 is the editor's 40 plus the 4 px gap before the second dropdown.
            preferredControlWidth = 44 + estimateTextWidth (editorText) + preferredDropdownWidth;
            break;
        case Kind::TextWithButton: preferredControlWidth = 0; break;
    }
}

juce::String BasicSettingComponent::getValue() const
{
    // In a row with an editor and a second dropdown this returns the editor's text; the dropdown's
    // key comes from getDropdownValue.
    if (dropdownControl != nullptr)
        return dropdownControl->getSelectedKey();
    if (textEditor != nullptr)
        return textEditor->getText();
    if (checkboxControl != nullptr)
        return checkboxControl->getToggleState() ? "true" : "false";
    if (textLabel != nullptr)
        return textLabel->getText();
    return {};
}

void BasicSettingComponent::setValue (const juce::String& value, juce::NotificationType notification)
{
    // Any text other than "true" or "1" unticks the box, including an empty one.
    if (checkboxControl != nullptr)
        checkboxControl->setToggleState (value == "true" || value == "1", notification);
    else if (dropdownControl != nullptr)
        dropdownControl->setSelectedKey (value, notification);
    else if (textEditor != nullptr)
    {
        textEditor->setContent (value);
        computePreferredControlWidth();
        // Called directly because the row's own bounds have not changed, so the framework would
        // not lay out the controls again.
        resized();
    }
    else if (textLabel != nullptr)
        textLabel->setText (value, notification);
}

bool BasicSettingComponent::getChecked() const { return checkboxControl != nullptr && checkboxControl->getToggleState(); }

juce::String BasicSettingComponent::getDropdownValue() const
{
    // Reads the dropdown beside an editor only. A plain dropdown row yields an empty string here
    // and gives its key through getValue.
    return secondDropdown != nullptr ? secondDropdown->getSelectedKey() : juce::String();
}

void BasicSettingComponent::setDropdownValue (const juce::String& key, juce::NotificationType notification)
{
    if (secondDropdown != nullptr)
        secondDropdown->setSelectedKey (key, notification);
}

void BasicSettingComponent::setInputPolicy (std::shared_ptr<ITextInputPolicy> policy)
{
    // Kinds without an editor ignore the policy.
    if (textEditor != nullptr)
        textEditor->setInputPolicy (std::move (policy));
}

void BasicSettingComponent::setOnTabRequested (std::function<void (bool)> callback)
{
    switch (kind)
    {
        case Kind::Checkbox: checkboxControl->onTabRequested = std::move (callback); break;
        case Kind::Dropdown: dropdownControl->onTabRequested = std::move (callback); break;
        case Kind::TextInput:
        case Kind::TextInputWithSuffix: textEditor->onTabRequested = std::move (callback); break;
        case Kind::TextInputWithDropdown:
            // Copied here and moved on the next line: moving it first would leave the editor
            // without a usable callback.
            secondDropdown->onTabRequested = callback;
            textEditor->onTabRequested = std::move (callback);
            break;
        case Kind::TextWithButton: break;
    }
}

juce::Component* BasicSettingComponent::getFocusableControl() const
{
    // The editor comes first, so a row that also has a second dropdown offers its editor. A button
    // row reaches the last return and offers the button, not its text label.
    if (textEditor != nullptr)
        return textEditor.get();
    if (checkboxControl != nullptr)
        return checkboxControl.get();
    if (dropdownControl != nullptr)
        return dropdownControl.get();
    return button.get();
}

void BasicSettingComponent::setPreferredControlWidth (int width)
{
    // Stored unclamped; resized applies the limit, so a width too large for a narrow row takes
    // effect once the row grows.
    preferredControlWidth = width;
    resized();
}

void BasicSettingComponent::resized()
{
    const auto a = controlArea();
    // Centres the controls vertically: a row 30 px high puts them at y = 3.
    const int y = a.getY() + (a.getHeight() - srd::controlHeight) / 2;
    const int w = juce::jlimit (0, a.getWidth(), preferredControlWidth);
    switch (kind)
    {
        case Kind::Checkbox:
            // The checkbox keeps its fixed size whatever the preferred width is.
            checkboxControl->setBounds (a.getX(), (getHeight() - srd::checkboxSize) / 2, srd::checkboxSize, srd::checkboxSize);
            break;
        case Kind::Dropdown: dropdownControl->setBounds (a.getX(), y, w, srd::controlHeight); break;
        case Kind::TextInput: textEditor->setBounds (a.getX(), y, w, srd::controlHeight); break;
        case Kind::TextInputWithSuffix:
        {
            // When space is short the suffix keeps its width and the editor gives way. With w =
            // 119 and s = 54 the editor gets 61; with w = 56 it gets 0 and the gap shrinks to 2.
            const int s = juce::jmin (w, 40 + estimateTextWidth (suffixLabel->getText()));
            textEditor->setBounds (a.getX(), y, srd::mainPartWidth (w, s), srd::controlHeight);
            suffixLabel->setBounds (a.getX() + w - s, y, s, srd::controlHeight);
            break;
        }
        case Kind::TextInputWithDropdown:
        {
            const int s = juce::jmin (w, preferredDropdownWidth);
            textEditor->setBounds (a.getX(), y, srd::mainPartWidth (w, s), srd::controlHeight);
            // Placed from the right end of w, not of the control area, so the pair stays together
            // at the left when the row is wide.
            secondDropdown->setBounds (a.getX() + w - s, y, s, srd::controlHeight);
            break;
        }
        case Kind::TextWithButton:
        {
            // Uses the full area, not w, so the button sits at the right edge. An area 250 px wide
            // gives the button 90, the gap 4 and the text 156.
            const int b = juce::jmin (a.getWidth(), srd::buttonWidth);
            textLabel->setBounds (a.getX(), y, srd::mainPartWidth (a.getWidth(), b), srd::controlHeight);
            button->setBounds (a.getX() + a.getWidth() - b, y, b, srd::controlHeight);
            break;
        }
    }
}
