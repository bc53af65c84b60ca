#include "Gui/Components/Common/ui/ApplicationLookAndFeel.h"

#include <gtest/gtest.h>

// The program's look as the framework's default: its own windows (file choosers, alerts,
// buttons and lists inside them) take the palette, and its default face is Roboto.

namespace
{
TEST (ApplicationLookAndFeel, TheFrameworksOwnWindowsTakeThePaletteAndRoboto)
{
    ApplicationLookAndFeel look;
    const juce::LookAndFeel_V4 framework; // the framework's own default, for contrast

    struct Case
    {
        const char* what;
        int colourId;
        juce::uint32 expected;
    };
    const Case cases[] {
        {"window background", juce::ResizableWindow::backgroundColourId, 0xff0d0b0e},
        {"alert and chooser body", juce::AlertWindow::backgroundColourId, 0xff252129},
        {"alert text", juce::AlertWindow::textColourId, 0xffe0dde3},
        {"button", juce::TextButton::buttonColourId, 0xff252129},
        {"button text", juce::TextButton::textColourOffId, 0xffe0dde3},
        {"file list", juce::ListBox::backgroundColourId, 0xff252129},
        {"text field", juce::TextEditor::backgroundColourId, 0xff252129},
        {"text field outline", juce::TextEditor::outlineColourId, 0xff453f4a},
        {"selected text", juce::TextEditor::highlightColourId, 0x66d7a256},
        {"menu", juce::PopupMenu::backgroundColourId, 0xff1a171c},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (look.findColour (c.colourId).getARGB(), c.expected);
        EXPECT_NE (look.findColour (c.colourId), framework.findColour (c.colourId));
    }

    // Through the framework's own lookup, once the look is the default.
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const auto plain = juce::Font (14.0f).getTypefacePtr();
    const auto bold = juce::Font (16.0f, juce::Font::bold).getTypefacePtr();
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    ASSERT_NE (plain, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (plain->getName(), "Roboto");
    EXPECT_EQ (plain->getStyle(), "Regular");
    EXPECT_EQ (bold->getName(), "Roboto");
    EXPECT_EQ (bold->getStyle(), "Bold");
}
} // namespace
