/*
 * Turns a track's parameters into menu items, and chosen ids or parameters back into actions or
 * labels. build() fills the item list and the id map in one pass, so an id means something only
 * together with the map from the same build; a later build may give that number to another
 * parameter. The label lookups read the edit afresh and number plug-ins the same way as the
 * submenus, so both show the same position.
 */
#include "Gui/Components/Track/TrackHeader/TrackHeaderMenus.h"

#include "Model/Edit.h"
#include "Model/Track.h"

namespace
{
ContextualMenuModel::Item menuItem (int id, const juce::String& text)
{
    ContextualMenuModel::Item item;
    item.kind = ContextualMenuModel::Item::item;
    item.id = id;
    item.text = text;
    return item;
}

juce::String pluginPrefix (size_t position, const TrackPluginInstance& instance)
{
    // Positions are zero-based in the list but shown from one: index 0 gives "1. " before the
    // plug-in's name.
    return juce::String ((int) position + 1) + ". " + instance.getEntry().name;
}
} // namespace

TrackHeaderAutomationParameterMenuProvider::BuiltMenu TrackHeaderAutomationParameterMenuProvider::build() const
{
    BuiltMenu menu;
    auto nextId = firstItemId;
    const auto& store = edit.getParameterStore();

    for (const auto& definition : store.getTrackParameters (track.getId()))
    {
        menu.items.push_back (menuItem (nextId, definition.displayName));
        // The id advances here, after the item above has taken it, so item and map entry share one
        // number. Two native parameters get 1000 and 1001, and the first plug-in parameter goes on
        // with 1002.
        menu.idToParameter.emplace (nextId++, ParameterId::fromTrackId (track.getId(), definition.key));
    }

    const auto& instances = track.getPlugins().getInstances();
    for (size_t i = 0; i < instances.size(); ++i)
    {
        ContextualMenuModel::Item submenu;
        submenu.kind = ContextualMenuModel::Item::submenu;
        // Numbered by place in the plug-in list, not among the submenus shown: if the first
        // plug-in adds none, the second still reads "2. ".
        submenu.text = pluginPrefix (i, instances[i]);
        for (const auto& parameter : edit.getPluginParameterRegistry().getRegisteredParameterIds (instances[i].getInstanceId()))
        {
            const auto definition = store.findParameter (parameter);
            // A registered parameter that the store cannot resolve is skipped before an id is
            // used, so the ids stay consecutive.
            if (! definition.has_value())
                continue;
            submenu.children.push_back (menuItem (nextId, definition->displayName));
            menu.idToParameter.emplace (nextId++, parameter);
        }
        if (! submenu.children.empty())
            menu.items.push_back (std::move (submenu));
    }
    return menu;
}

std::optional<juce::String> TrackHeaderAutomationParameterMenuProvider::getLabel (const ParameterId& parameter) const
{
    if (! parameter.isValid())
        return std::nullopt;
    if (parameter.ownerType == AutomationOwnerType::plugin)
        return getPluginLabel (parameter);
    if (parameter.ownerType == AutomationOwnerType::track)
        return getNativeLabel (parameter);
    return std::nullopt;
}

std::optional<juce::String> TrackHeaderAutomationParameterMenuProvider::getNativeLabel (const ParameterId& parameter) const
{
    if (const auto definition = edit.getParameterStore().findParameter (parameter))
        return definition->displayName;
    return std::nullopt;
}

std::optional<juce::String> TrackHeaderAutomationParameterMenuProvider::getPluginLabel (const ParameterId& parameter) const
{
    const auto definition = edit.getParameterStore().findParameter (parameter);
    if (! definition.has_value())
        return std::nullopt;
    const auto& instances = track.getPlugins().getInstances();
    // The position is looked up at each call, so the label's number changes when the plug-in moves
    // in the list.
    for (size_t i = 0; i < instances.size(); ++i)
        if (instances[i].getInstanceId() == parameter.ownerId)
            return pluginPrefix (i, instances[i]) + " / " + definition->displayName;
    return definition->displayName;
}

ContextualMenuModel TrackHeaderContextualMenuProvider::build()
{
    ContextualMenuModel model;
    model.items.push_back (menuItem ((int) TrackHeaderMenuAction::Rename, "Rename"));
    model.items.push_back (menuItem ((int) TrackHeaderMenuAction::Delete, "Delete"));
    return model;
}

std::optional<TrackHeaderMenuAction> TrackHeaderContextualMenuProvider::toActionId (int menuItemId)
{
    // Compared with each action instead of cast, so an unknown id cannot become an enum value that
    // no action stands for.
    if (menuItemId == (int) TrackHeaderMenuAction::Rename)
        return TrackHeaderMenuAction::Rename;
    if (menuItemId == (int) TrackHeaderMenuAction::Delete)
        return TrackHeaderMenuAction::Delete;
    return std::nullopt;
}
