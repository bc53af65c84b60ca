#pragma once

#include "Gui/Components/Common/ui/ControlledTextEditor.h"

#include <functional>

// The inline value editor: a small floating box with an optional title above one text field,
// opened beside the thing being edited, that reports the entered text once and closes.
// TextEditTooltip is the content; TextEditTooltipCallout::showAtScreenBounds wraps it in the
// framework's call-out box with one-shot callbacks. Message thread only.

class TextEditTooltip : public juce::Component, private juce::TextEditor::Listener
{
public:
    TextEditTooltip();
    ~TextEditTooltip() override;

    /** Return: called with the editor's text; also on focus loss while commitOnFocusLost. */
    std::function<void (const juce::String&)> onCommit;
    /** Escape. */
    std::function<void()> onCancel;

    /** The title row shows exactly when the trimmed title is not empty. */
    void setTitle (const juce::String& title);
    /** Sets the text through the policy, without a change notification. */
    void setValue (const juce::String& value);
    juce::String getValue() const;
    void setInputPolicy (std::shared_ptr<ITextInputPolicy> policy);
    void setCommitOnFocusLost (bool shouldCommit) noexcept { commitOnFocusLost = shouldCommit; }

    /** On a later turn of the message loop (focus is asynchronous): focuses the editor, then
        selects all of its text or puts the caret at the end. Nothing when the editor is gone. */
    void beginEditing (bool selectAll);

    /** 180+ wide with a title (54 high), else the text's width + 32 (32 high). */
    juce::Point<int> getPreferredSize() const;

    ControlledTextEditor& getEditor() noexcept { return editor; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Notices the editor losing the focus at once: the framework's own notice is posted and
        would never arrive once a click outside has closed and deleted the call-out. */
    void focusOfChildComponentChanged (FocusChangeType cause) override;

private:
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    bool hasTitle() const;
    /** Commits when configured to, once per loss of focus. */
    void editorLostFocus();

    bool editorHadFocus = false;

    juce::Label titleLabel;
    ControlledTextEditor editor;
    bool commitOnFocusLost = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextEditTooltip)
};

/** The call-out box's look: shadowed dark body, 2 px outline, no border, 8 px corners. */
class TextEditTooltipCalloutLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                   juce::Image& cachedImage) override;
    /** Room around the content for the bubble (the framework draws it 4.5 px outside the
        content), its outline and its shadow; with less they fall outside the window. */
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 16; }
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override { return 8.0f; }
};

namespace TextEditTooltipCallout
{
struct Config
{
    juce::String title; ///< blank: no title row
    juce::String value; ///< the initial text, sanitised by the policy
    std::shared_ptr<ITextInputPolicy> inputPolicy;
    bool selectAllOnOpen = true; ///< else the caret goes to the end
    bool commitOnFocusLost = true;
    int width = 0;  ///< below 1: the preferred width
    int height = 0; ///< below 1: the preferred height
    std::function<void (const juce::String&)> onCommit;
    std::function<void()> onDismiss;
};

/** Opens the call-out at the screen area (converted into the parent's coordinates when a
    parent is given). Exactly one outcome is reported: the first of Return (onCommit),
    Escape (onDismiss) and a committing focus loss (onCommit); a click outside with
    commitOnFocusLost false closes silently. The caller keeps no handle. */
void showAtScreenBounds (const juce::Rectangle<int>& screenBounds, juce::Component* parent, Config config);
} // namespace TextEditTooltipCallout

/** A button that opens a timecode call-out over itself. */
class TimecodeEditPopup : public juce::Component
{
public:
    TimecodeEditPopup();
    void setButtonText (const juce::String& text) { button.setButtonText (text); }
    void showPopup();
    void resized() override { button.setBounds (getLocalBounds()); }

private:
    juce::TextButton button { "Text Edit Tooltip" };
};
