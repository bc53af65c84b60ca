#pragma once

#include "Gui/Components/Common/ui/ContextualMenuStyle.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The main window's menus, "Project" and "Settings". Every item is a command of the watched
// command manager, so its text, key and enablement follow the command's information and
// choosing it invokes the command. Message thread only.

class AppMenuBarModel : public juce::MenuBarModel
{
public:
    /** The command manager must outlive the model (it is the main window's). */
    explicit AppMenuBarModel (juce::ApplicationCommandManager& commandManager);
    ~AppMenuBarModel() override;

    /** "Project", "Settings". */
    juce::StringArray getMenuBarNames() override;

    /** 0 "Project": Project Manager, a separator, Save Session, Export Template..., a
        separator, Quit; 1 "Settings": User Preferences, Project Settings, Device
        Configuration; any other index: an empty menu. */
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    /** Nothing: the command manager dispatches command items. */
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;

private:
    juce::ApplicationCommandManager& commandManager;
    ContextualMenuStyle menuStyle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppMenuBarModel)
};
