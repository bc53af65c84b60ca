/*
 * Turns a menu bar index into a popup menu, built afresh on each call from command ids that the
 * watched command manager resolves and dispatches.
 */
#include "App/AppMenuBarModel.h"

namespace
{
namespace appmenu
{
    // Each id must equal the one its command is registered under: addCommandItem adds no item for
    // an id the manager does not know.
    constexpr juce::CommandID projectManager = 0x2609;
    constexpr juce::CommandID saveSession = 0x2400;
    constexpr juce::CommandID exportTemplate = 0x2401;
    constexpr juce::CommandID userPreferences = 0x2606;
    constexpr juce::CommandID projectSettings = 0x2607;
    constexpr juce::CommandID deviceConfiguration = 0x2608;
} // namespace appmenu
} // namespace

AppMenuBarModel::AppMenuBarModel (juce::ApplicationCommandManager& manager) : commandManager (manager)
{
    setApplicationCommandManagerToWatch (&commandManager);
}

AppMenuBarModel::~AppMenuBarModel()
{
    setApplicationCommandManagerToWatch (nullptr);
}

juce::StringArray AppMenuBarModel::getMenuBarNames()
{
    // A name's position here is the index getMenuForIndex receives, so a new order needs its
    // branches changed to match.
    return {"Project", "Settings"};
}

juce::PopupMenu AppMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuStyle.getLookAndFeel());

    if (topLevelMenuIndex == 0)
    {
        menu.addCommandItem (&commandManager, appmenu::projectManager);
        menu.addSeparator();
        menu.addCommandItem (&commandManager, appmenu::saveSession);
        menu.addCommandItem (&commandManager, appmenu::exportTemplate);
        // Linux desktops have no application menu to hold Quit: the menu that owns the
        // project ends with it.
        menu.addSeparator();
        // setupMenuBar registers the application's commands, this one among them, before it makes
        // the model, so the id is known by the time a menu is built.
        menu.addCommandItem (&commandManager, juce::StandardApplicationCommandIDs::quit);
    }
    else if (topLevelMenuIndex == 1)
    {
        menu.addCommandItem (&commandManager, appmenu::userPreferences);
        menu.addCommandItem (&commandManager, appmenu::projectSettings);
        menu.addCommandItem (&commandManager, appmenu::deviceConfiguration);
    }

    return menu;
}

void AppMenuBarModel::menuItemSelected (int, int) {}
