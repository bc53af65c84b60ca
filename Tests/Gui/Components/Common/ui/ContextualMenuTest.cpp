/*
 * These tests turn menu models into JUCE popup menus and check the result as text, as colours and
 * as answers to a callback. Small factory functions create the model items, and describeMenu
 * flattens the built menu into lines so that one comparison covers order, nesting and enabled
 * state. The later tests open menus on the desktop, so they need a working message loop: it is
 * pumped until the window or the answer arrives. Dismissal is reported as 0, which is why the
 * asynchronous tests start from -1.
 */
#include "Gui/Components/Common/ui/ContextualMenuBuilder.h"
#include "Gui/Components/Common/ui/ContextualMenuStyle.h"
#include "Gui/Components/Common/ui/Fonts.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Item = ContextualMenuModel::Item;

Item entry (int id, const char* text, bool enabled = true) { return { Item::item, id, text, enabled, {} }; }
Item separator() { return { Item::separator, 0, {}, true, {} }; }
// The id 99 is shared by all submenus made here. It never shows up in an expectation, because
// describeMenu prints a submenu's title without its id.
Item submenu (const char* text, std::vector<Item> children, bool enabled = true)
{
    return { Item::submenu, 99, text, enabled, std::move (children) };
}

/** The menu as lines: "id:text" for items ("!" when disabled), "--" for separators,
    "> title" before a submenu's indented entries. */
juce::StringArray describeMenu (const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray lines;
    // The iterator stands before the first item, so next() has to succeed before getItem() may be
    // called.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        const juce::String disabled = item.isEnabled ? "" : "!";
        if (item.isSeparator)
            lines.add (indent + "--");
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + disabled + "> " + item.text);
            // Recursion adds two spaces for each level, so an entry two submenus deep starts with
            // four, as in "    4:Teal".
            lines.addArray (describeMenu (*item.subMenu, indent + "  "));
        }
        else
        {
            lines.add (indent + disabled + juce::String (item.itemID) + ":" + item.text + (item.isTicked ? " (ticked)" : ""));
        }
    }
    return lines;
}

/** Finds the popup window on the desktop while a menu is shown. */
juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    // Goes through the desktop from the highest index down and takes the first visible component
    // wider than 20 px. It can't tell a menu from another window, so no other such window may be
    // open during these tests.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && c->isVisible() && c->getWidth() > 20)
            return c;
    return nullptr;
}
} // namespace

TEST (ContextualMenuBuilder, BuildsItemsSeparatorsAndNestedSubmenus)
{
    ContextualMenuModel model;
    // The separator before "Rename" disappears and the two after it become the single "--" of the
    // expected lines.
    model.items = { separator(), entry (1, "Rename"), separator(), separator(), entry (2, "Delete", false),
                    submenu ("Colour", { entry (3, "Red"), submenu ("More", { entry (4, "Teal") }) }),
                    submenu ("Locked", { entry (5, "Never") }, false) };
    // Separators are handed to the framework as they are; it drops a leading one and
    // collapses a run into one.
    EXPECT_EQ (describeMenu (ContextualMenuBuilder::buildMenu (model)),
               (juce::StringArray { "1:Rename", "--", "!2:Delete", "> Colour", "  3:Red", "  > More", "    4:Teal",
                                    "!> Locked", "  5:Never" }));
}

TEST (ContextualMenuStyle, DarkColoursAndTheRegular14pxFace)
{
    ContextualMenuStyle style;
    auto& lf = style.getLookAndFeel();
    EXPECT_EQ (lf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff1a171c));
    EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff252129));
    for (auto id : { juce::PopupMenu::textColourId, juce::PopupMenu::highlightedTextColourId, juce::PopupMenu::headerTextColourId })
        EXPECT_EQ (lf.findColour (id), juce::Colour (0xff8e8694));
    EXPECT_EQ (lf.getPopupMenuFont(), Fonts::p (14.0f, Fonts::regular));
}

TEST (ContextualMenuBuilder, AsyncMenuShowsDarkAndReportsDismissalAsZero)
{
    ContextualMenuModel model;
    model.items = { entry (1, "Solo"), entry (2, "Mute") };
    // No item has the id -1 and dismissal gives 0, so -1 means that the callback has not run yet.
    int result = -1;
    // The callback holds a reference to the local result, so the test must wait for the answer
    // before it returns.
    ContextualMenuBuilder::showAtMouseAsync (model, [&] (int chosen) { result = chosen; });
    EXPECT_EQ (result, -1); // returns at once

    juce::Component* window = nullptr;
    // The condition also stores the window it finds, which the snapshot below then uses.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (window = findMenuWindow()) != nullptr; }));
    const auto snapshot = window->createComponentSnapshot (window->getLocalBounds());
    int dark = 0;
    // Counts exact matches with the background colour. Text and blended edge pixels don't match,
    // so just over a third of the area is enough.
    for (int y = 0; y < snapshot.getHeight(); ++y)
        for (int x = 0; x < snapshot.getWidth(); ++x)
            dark += snapshot.getPixelAt (x, y) == juce::Colour (0xff1a171c) ? 1 : 0;
    EXPECT_GT (dark, snapshot.getWidth() * snapshot.getHeight() / 3);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
}

TEST (ContextualMenuBuilder, AnEmptyMenuStillAnswersItsCallback)
{
    // The framework shows nothing for a menu without items and would drop the callback.
    int result = -1;
    ContextualMenuModel onlySeparators;
    // A model that isn't empty but leaves nothing to choose from: with no real item, its
    // separators don't make a menu.
    onlySeparators.items = { separator(), separator() };
    ContextualMenuBuilder::showAtMouseAsync (onlySeparators, [&] (int chosen) { result = chosen; });
    // Still -1 here: the answer comes through the message loop and not from within the call.
    EXPECT_EQ (result, -1);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return result != -1; }));
    EXPECT_EQ (result, 0);
}

TEST (ContextualMenuBuilder, SynchronousMenuReturnsZeroWhenDismissed)
{
    ContextualMenuModel model;
    model.items = { entry (1, "Solo") };
    // showAtMouse doesn't return while its menu is open, so the dismissal has to come from a timer
    // that runs inside that wait.
    struct Dismisser : juce::Timer
    {
        void timerCallback() override
        {
            // dismissAllActiveMenus returns false while no menu is open, so the timer keeps trying
            // every 20 ms until there was one to close.
            if (juce::PopupMenu::dismissAllActiveMenus())
                stopTimer();
        }
    } dismisser;
    // Must be started before showAtMouse, as nothing after that call runs until the menu has gone.
    dismisser.startTimer (20);
    EXPECT_EQ (ContextualMenuBuilder::showAtMouse (model), 0);
}
