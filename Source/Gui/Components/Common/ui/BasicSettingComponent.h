#pragma once

#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SelectableList.h"

#include <functional>
#include <memory>

// The rows of every settings window: a right-aligned label on the left and one control on
// the right. A row writes through: every change of its control calls onChange, which the
// owner uses to store the value. Message thread only.

/** The change callback of a settings row. */
class ParameterSetting
{
public:
    virtual ~ParameterSetting() = default;

    /** Called whenever the row's control changes its value. */
    std::function<void()> onChange;
    std::function<void()> onLoad;

    /** Calls onLoad when set. */
    virtual void load();
};

/** Paints the label and defines the control area. */
class StandardParameterRow : public juce::Component, public ParameterSetting
{
public:
    explicit StandardParameterRow (const juce::String& label);

    const juce::String& getLabel() const noexcept { return label; }
    void setLabelWidth (int width);
    int getLabelWidth() const noexcept { return labelWidth; }

    /** The local bounds without the label and a 12 px gap. */
    juce::Rectangle<int> controlArea() const;

    void paint (juce::Graphics& g) override;

protected:
    juce::String label;
    int labelWidth = 120;
};

class BasicSettingComponent : public StandardParameterRow
{
public:
    enum class Kind : int
    {
        Checkbox = 0,              ///< a checkbox
        Dropdown = 1,              ///< a dropdown
        TextInput = 2,             ///< a text editor
        TextInputWithSuffix = 3,   ///< a text editor and a suffix label
        TextInputWithDropdown = 4, ///< a text editor and a second dropdown
        TextWithButton = 5         ///< a text label and a button
    };

    static std::unique_ptr<BasicSettingComponent> checkbox (const juce::String& label);
    static std::unique_ptr<BasicSettingComponent> dropdown (const juce::String& label,
                                                            const std::vector<SelectableList::Item>& items);
    static std::unique_ptr<BasicSettingComponent> textInput (const juce::String& label);
    static std::unique_ptr<BasicSettingComponent> textInputWithSuffix (const juce::String& label, const juce::String& suffix);
    static std::unique_ptr<BasicSettingComponent> textInputWithDropdown (const juce::String& label,
                                                                         const std::vector<SelectableList::Item>& items);
    static std::unique_ptr<BasicSettingComponent> textWithButton (const juce::String& label, const juce::String& buttonLabel);

    BasicSettingComponent (const juce::String& label, Kind kind);
    ~BasicSettingComponent() override;

    /** Called by the button of a text-with-button row. */
    std::function<void()> onButtonClicked;

    Kind getKind() const noexcept { return kind; }

    /** The dropdown's key, the editor's text, "true"/"false", or the button row's text. */
    juce::String getValue() const;

    /** Sets the first control present; a text kind then takes its width from the new text. */
    void setValue (const juce::String& value, juce::NotificationType notification);

    bool getChecked() const;
    juce::String getDropdownValue() const;
    void setDropdownValue (const juce::String& key, juce::NotificationType notification);
    void setInputPolicy (std::shared_ptr<ITextInputPolicy> policy);

    /** Tab requests of the row's focusable control; a button row installs nothing. */
    void setOnTabRequested (std::function<void (bool)> callback);

    /** The component a focus order should hold. */
    juce::Component* getFocusableControl() const;

    /** Replaced by the computed width at the next setValue of a text kind. */
    void setPreferredControlWidth (int width);
    int getPreferredControlWidth() const noexcept { return preferredControlWidth; }
    int getPreferredDropdownWidth() const noexcept { return preferredDropdownWidth; }

    /** 7 px per character, not counting ",", "." and ":". */
    static int estimateTextWidth (const juce::String& text);

    /** 40 + the estimate of the longest label; 40 without items. */
    static int dropdownWidthFor (const std::vector<SelectableList::Item>& items);

    void resized() override;

    //==============================================================================
    // The controls, present for the kinds that use them; null otherwise.
    Checkbox* getCheckbox() const noexcept { return checkboxControl.get(); }
    SelectableList* getDropdown() const noexcept { return dropdownControl.get(); }
    EditableTextV2* getTextEditor() const noexcept { return textEditor.get(); }
    juce::Label* getSuffixLabel() const noexcept { return suffixLabel.get(); }
    SelectableList* getSecondDropdown() const noexcept { return secondDropdown.get(); }
    juce::Label* getTextLabel() const noexcept { return textLabel.get(); }
    RoundedButton* getButton() const noexcept { return button.get(); }

private:
    void computePreferredControlWidth();

    Kind kind;
    int preferredDropdownWidth = 0;
    int preferredControlWidth = 0;
    std::unique_ptr<Checkbox> checkboxControl;
    std::unique_ptr<SelectableList> dropdownControl;
    std::unique_ptr<EditableTextV2> textEditor;
    std::unique_ptr<juce::Label> suffixLabel;
    std::unique_ptr<SelectableList> secondDropdown;
    std::unique_ptr<juce::Label> textLabel;
    std::unique_ptr<RoundedButton> button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicSettingComponent)
};
