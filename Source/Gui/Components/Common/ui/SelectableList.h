#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

// The application's dropdown: a framework combo box whose items are identified by text keys
// (the values stored in settings and models), painted dark. It takes keyboard focus only
// when an owner's focus order enables it. Message thread only.

class SelectableList : public juce::Component
{
public:
    struct Item
    {
        juce::String key;
        juce::String label;
    };

    /** The combo box and popup painting of the list. */
    class SelectableListLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
        void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                           int buttonW, int buttonH, juce::ComboBox& box) override;
        void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;

        float fontSize = 14.0f;
        juce::Colour fillColour { 0xff252129 };
        juce::Colour highlightColour { 0xff332e38 };
    };

    SelectableList();
    ~SelectableList() override;

    /** Called on Tab (true when Shift is held); the key is consumed either way. */
    std::function<void (bool)> onTabRequested;

    /** Owners that need selection changes set comboBox.onChange. */
    juce::ComboBox comboBox;

    /** Replaces the items; items with an empty or repeated key are skipped. Ids run 1, 2, 3
        in accepted order; nothing is selected afterwards. */
    void setItems (const std::vector<Item>& items);

    /** Empty when nothing is selected. */
    juce::String getSelectedKey() const;

    /** An empty key clears the selection; an unknown key changes nothing. */
    void setSelectedKey (const juce::String& key, juce::NotificationType notification);

    /** While set, clicks, Return and Space call it instead of opening the popup. */
    void setOnPressed (std::function<void()> callback);

    void setTextColour (juce::Colour colour);
    void setBackgroundColours (juce::Colour fill, juce::Colour highlight);
    void setFontSize (float size);
    float getFontSize() const noexcept { return fontSize; }
    void setKeyboardHighlighted (bool highlighted);
    bool isKeyboardHighlighted() const noexcept { return keyboardHighlighted; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paintOverChildren (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void resized() override;

private:
    std::map<juce::String, int> idsByKey;
    std::map<int, juce::String> keysById;
    SelectableListLookAndFeel look;
    std::function<void()> onPressed;
    float fontSize = 14.0f;
    bool keyboardHighlighted = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectableList)
};
