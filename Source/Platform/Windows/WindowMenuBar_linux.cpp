#include "Platform/Windows/WindowMenuBar.h"

// The bar is JUCE's own menu bar component inside the window, painted in the application's
// dark surfaces so that it does not stand out as the framework's default grey.

namespace
{
namespace windowmenubar
{
    const juce::Colour barColour {0xff1a171c};
    const juce::Colour openItemColour {0xff252129};
    const juce::Colour lineColour {0xff2a262e};
    const juce::Colour textColour {0xffe0dde3};

    class DarkMenuBarLook final : public juce::LookAndFeel_V4
    {
    public:
        void drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent&) override
        {
            g.fillAll (barColour);
            g.setColour (lineColour);
            g.fillRect (0, height - 1, width, 1);
        }

        void drawMenuBarItem (juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                              bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar) override
        {
            if (menuBar.isEnabled() && (isMenuOpen || isMouseOverItem))
                g.fillAll (openItemColour);

            g.setColour (menuBar.isEnabled() ? textColour : textColour.withMultipliedAlpha (0.5f));
            g.setFont (getMenuBarFont (menuBar, itemIndex, itemText));
            g.drawFittedText (itemText, 0, 0, width, height, juce::Justification::centred, 1);
        }
    };

    /** The bar with its look, which lives exactly as long as the bar. */
    class DarkMenuBar final : public juce::MenuBarComponent
    {
    public:
        explicit DarkMenuBar (juce::MenuBarModel& model) : juce::MenuBarComponent (&model) { setLookAndFeel (&look); }
        ~DarkMenuBar() override { setLookAndFeel (nullptr); }

    private:
        DarkMenuBarLook look;
    };
} // namespace windowmenubar
} // namespace

namespace platform
{
void installMenuBar (juce::DocumentWindow& window, juce::MenuBarModel& model)
{
    removeMenuBar (window);
    // setMenuBar keeps the model and the bar's height for the window's layout; the bar it
    // builds is replaced at once by the dark one.
    window.setMenuBar (&model);
    window.setMenuBarComponent (new windowmenubar::DarkMenuBar (model));
}

void removeMenuBar (juce::DocumentWindow& window)
{
    if (window.getMenuBarComponent() == nullptr)
        return;

    juce::PopupMenu::dismissAllActiveMenus();
    window.setMenuBar (nullptr);
}
} // namespace platform
