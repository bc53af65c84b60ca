/*
 * Builds the editor content, the call-out around it and a button that opens one.
 * showAtScreenBounds fills a tooltip from the Config, measures it, hands it to the box and then
 * installs the callbacks. Return, Escape and focus loss reach those callbacks through the
 * tooltip's listener methods. The tooltip itself would report a second Return or Escape, so the
 * rule of one outcome lives in the flag that the call-out's two callbacks share.
 */
#include "Gui/Components/Common/ui/TextEditTooltip.h"

#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"

#include <cmath>

//==============================================================================
TextEditTooltip::TextEditTooltip()
{
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xffe0dde3));

    editor.setColour (juce::TextEditor::textColourId, juce::Colour (0xffe0dde3));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff1a171c));
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7a256).withAlpha (0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff0d0b0e));
    editor.setJustification (juce::Justification::centred);
    editor.setIndents (0, 0);
    editor.setBorder (juce::BorderSize<int> (0));
    // Return and Escape stop at the editor and do not travel on to the parents, where the call-out
    // box has its own handling of Escape.
    editor.setEscapeAndReturnKeysConsumed (true);
    editor.setWantsKeyboardFocus (true);
    editor.addListener (this);

    // Added hidden: the title row appears only once setTitle receives text that is not blank.
    addChildComponent (titleLabel);
    addAndMakeVisible (editor);
}

TextEditTooltip::~TextEditTooltip() { editor.removeListener (this); }

// The one test for a title, used for both its visibility and the preferred size, so a title of
// spaces counts as none in both.
bool TextEditTooltip::hasTitle() const { return titleLabel.getText().trim().isNotEmpty(); }

void TextEditTooltip::setTitle (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setVisible (hasTitle());
    // The title row can come or go without a change of size, so the layout is redone by hand.
    resized();
}

void TextEditTooltip::setValue (const juce::String& value) { editor.setControlledText (value, false); }

juce::String TextEditTooltip::getValue() const { return editor.getText(); }

void TextEditTooltip::setInputPolicy (std::shared_ptr<ITextInputPolicy> policy) { editor.setInputPolicy (std::move (policy)); }

void TextEditTooltip::beginEditing (bool selectAll)
{
    juce::Component::SafePointer<ControlledTextEditor> target (&editor);
    juce::MessageManager::callAsync ([target, selectAll] {
        if (target == nullptr)
            return;
        target->grabKeyboardFocus();
        if (selectAll)
            target->selectAll();
        else
            target->moveCaretToEnd();
    });
}

juce::Point<int> TextEditTooltip::getPreferredSize() const
{
    const bool titled = hasTitle();
    // A title 60.2 px wide gives 61 + 8 = 69 and a text 85.5 px wide gives 86 + 32 = 118. With the
    // title the minimum then raises the width to 180; without one it stays 118.
    const int titleWidth = titled ? (int) std::ceil (titleLabel.getFont().getStringWidthFloat (titleLabel.getText())) + 8 : 0;
    const int editorWidth = (int) std::ceil (editor.getFont().getStringWidthFloat (editor.getText())) + 32;
    int width = juce::jmax (editorWidth, titleWidth);
    if (titled)
        width = juce::jmax (width, 180);
    return { width, titled ? 54 : 32 };
}

void TextEditTooltip::resized()
{
    // The preferred heights fit these numbers exactly: 54 less the two margins is 46, which is 18
    // for the title, 4 for the gap and 24 for the editor; 32 less the margins is the editor's 24.
    // In a smaller component the title takes its share first and the editor gets what is left.
    auto area = getLocalBounds().reduced (4);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    if (titleLabel.isVisible())
    {
        titleLabel.setBounds (area.removeFromTop (juce::jmin (18, area.getHeight())));
        area.removeFromTop (juce::jmin (4, area.getHeight()));
    }
    else
        titleLabel.setBounds ({});
    editor.setBounds (area.withHeight (juce::jmin (24, area.getHeight())));
}

void TextEditTooltip::textEditorReturnKeyPressed (juce::TextEditor&)
{
    if (onCommit)
        onCommit (editor.getText());
}

void TextEditTooltip::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    if (onCancel)
        onCancel();
}

void TextEditTooltip::textEditorFocusLost (juce::TextEditor&) { editorLostFocus(); }

void TextEditTooltip::focusOfChildComponentChanged (FocusChangeType)
{
    // The flag is raised only here, so a loss counts only after the editor has really had the
    // focus. Notices that arrive before beginEditing takes effect commit nothing.
    if (editor.hasKeyboardFocus (true))
        editorHadFocus = true;
    else
        editorLostFocus();
}

void TextEditTooltip::editorLostFocus()
{
    // The immediate notice and the framework's later one stand for the same loss.
    if (! editorHadFocus || editor.hasKeyboardFocus (true))
        return;
    // Cleared before the callback, so a further notice that arrives while it runs finds the flag
    // down and does not commit again.
    editorHadFocus = false;
    if (commitOnFocusLost && onCommit)
        onCommit (editor.getText());
}

//==============================================================================
void TextEditTooltipCalloutLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g,
                                                                  const juce::Path& path, juce::Image&)
{
    // The shadow goes down first, so that the fill covers the part of it under the body.
    juce::DropShadow (juce::Colours::black.withAlpha (0.25f), 8, { 0, 2 }).drawForPath (g, path);
    g.setColour (juce::Colour (0xff252129));
    g.fillPath (path);
    g.setColour (juce::Colour (0xff2a262e));
    g.strokePath (path, juce::PathStrokeType (2.0f));
}

//==============================================================================
namespace TextEditTooltipCallout
{
void showAtScreenBounds (const juce::Rectangle<int>& screenBounds, juce::Component* parent, Config config)
{
    auto tooltip = std::make_unique<TextEditTooltip>();
    tooltip->setTitle (config.title);
    // The policy goes in before the value so that the initial text passes through it. The size is
    // measured after both, because it depends on the title and the final text.
    tooltip->setInputPolicy (config.inputPolicy);
    tooltip->setValue (config.value);
    tooltip->setCommitOnFocusLost (config.commitOnFocusLost);
    const auto preferred = tooltip->getPreferredSize();
    tooltip->setSize (config.width < 1 ? preferred.x : config.width, config.height < 1 ? preferred.y : config.height);

    // Without a parent the box sits on the desktop, where screen coordinates already fit.
    const auto area = parent != nullptr ? parent->getLocalArea (nullptr, screenBounds) : screenBounds;
    // The box takes ownership of the tooltip below, so this pointer is kept for installing the
    // callbacks afterwards.
    auto* content = tooltip.get();
    // Taken before the box takes the keyboard: where typing goes once the box closes.
    const KeyboardFocusReturn focusBefore;
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (tooltip), area, parent);
    box.setArrowSize (0.0f);
    box.setDismissalMouseClicksAreAlwaysConsumed (false);
    // One look for every call-out; the callbacks keep it alive as long as the box's content.
    juce::SharedResourcePointer<TextEditTooltipCalloutLookAndFeel> look;
    box.setLookAndFeel (&look.get());

    // Shared by both callbacks, because closing the box can itself take the focus from the editor
    // and so ask for a commit. After Escape, for example, the flag is already set and that late
    // commit is dropped instead of reporting the text the user gave up.
    auto done = std::make_shared<bool> (false);
    juce::Component::SafePointer<juce::CallOutBox> safeBox (&box);
    content->onCommit = [done, safeBox, look, focusBefore, onCommit = config.onCommit] (const juce::String& text) {
        if (*done)
            return;
        *done = true;
        if (onCommit)
            onCommit (text);
        if (safeBox != nullptr)
            safeBox->dismiss();
        focusBefore.giveBack();
    };
    content->onCancel = [done, safeBox, look, focusBefore, onDismiss = config.onDismiss] {
        if (*done)
            return;
        *done = true;
        if (onDismiss)
            onDismiss();
        if (safeBox != nullptr)
            safeBox->dismiss();
        focusBefore.giveBack();
    };
    content->beginEditing (config.selectAllOnOpen);
}
} // namespace TextEditTooltipCallout

//==============================================================================
TimecodeEditPopup::TimecodeEditPopup()
{
    button.onClick = [this] { showPopup(); };
    addAndMakeVisible (button);
}

void TimecodeEditPopup::showPopup()
{
    TextEditTooltipCallout::Config config;
    config.title = "Timecode";
    config.value = "00:00:00:00";
    config.inputPolicy = std::make_shared<TimecodeInputPolicy>();
    config.selectAllOnOpen = false;
    config.commitOnFocusLost = true;
    // The call-out goes into the component that holds this one, since the button fills this one
    // and a child box would be clipped to it.
    TextEditTooltipCallout::showAtScreenBounds (button.getScreenBounds(), getParentComponent(), std::move (config));
}
