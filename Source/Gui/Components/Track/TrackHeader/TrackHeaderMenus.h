#pragma once

#include "Automation/ParameterId.h"
#include "Gui/Components/Common/ui/ContextualMenuModel.h"

#include <map>
#include <optional>
#include <vector>

class Edit;
class Track;

/** The automatable parameters of one track for its header's display-mode selector: the
    track's own (native) parameters in the store's order, then one submenu per plug-in that
    has registered parameters. Menu ids count from 1000, so that they never meet the
    selector's content items. Reads the edit at each call and keeps nothing.
    Message thread only. */
class TrackHeaderAutomationParameterMenuProvider
{
public:
    struct BuiltMenu
    {
        std::vector<ContextualMenuModel::Item> items;  ///< ready to append to a menu model
        std::map<int, ParameterId> idToParameter;      ///< what each item id selects
    };

    static constexpr int firstItemId = 1000;

    TrackHeaderAutomationParameterMenuProvider (Edit& edit, Track& track) : edit (edit), track (track) {}

    /** Empty for a track without parameters. */
    BuiltMenu build() const;

    /** How the selector names the parameter: native ones by display name, plug-in ones as
        "<position>. <plug-in> / <display name>" (the display name alone once the plug-in
        left the track); nothing for an invalid id, a clip parameter or one the store does
        not know. */
    std::optional<juce::String> getLabel (const ParameterId& parameter) const;
    std::optional<juce::String> getNativeLabel (const ParameterId& parameter) const;
    std::optional<juce::String> getPluginLabel (const ParameterId& parameter) const;

private:
    Edit& edit;
    Track& track;
};

/** What a header's context menu item does. */
enum class TrackHeaderMenuAction : int
{
    Rename = 1, ///< "Rename": shows the rename call-out for the selected tracks
    Delete = 2  ///< "Delete": deletes the selected tracks
};

/** The header's context menu: "Rename" and "Delete". Any thread (plain data). */
class TrackHeaderContextualMenuProvider
{
public:
    static ContextualMenuModel build();
    /** 1 Rename, 2 Delete; nothing for any other id (0 is a dismissed menu). */
    static std::optional<TrackHeaderMenuAction> toActionId (int menuItemId);
};
