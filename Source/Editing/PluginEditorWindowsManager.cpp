#include "Editing/PluginEditorWindowsManager.h"

#include <algorithm>
#include <unordered_set>

PluginEditorWindowsManager::PluginEditorWindowsManager (IPluginEditorWindow& w) : window (w) {}

void PluginEditorWindowsManager::togglePluginDisplay (PluginEditorDisplaySession session)
{
    if (session.key.isEmpty())
        return;

    if (shown && *shown == session)
    {
        shown.reset();
        window.closeWindow();
        return;
    }

    shown = std::move (session);
    window.showSession (*shown, true);
}

void PluginEditorWindowsManager::handleTracksDeleted (const std::vector<juce::String>& deletedTrackIds)
{
    if (deletedTrackIds.empty() || ! shown)
        return;

    const std::unordered_set<juce::String> deleted (deletedTrackIds.begin(), deletedTrackIds.end());
    auto reduced = *shown;
    const auto wasDeleted = [&deleted] (const PluginEditorDisplayMember& member) { return deleted.contains (member.trackId); };
    std::erase_if (reduced.members, wasDeleted);
    std::erase_if (reduced.gestureMembers, wasDeleted);

    if (reduced.members.empty())
        reduced.key = {};
    else if (std::none_of (reduced.members.begin(), reduced.members.end(),
                           [&reduced] (const auto& member) { return member.pluginId == reduced.key; }))
        reduced.key = reduced.members.front().pluginId;

    if (reduced.key.isEmpty() || reduced.members.empty())
    {
        shown.reset();
        window.closeWindow();
        return;
    }

    if (reduced == *shown)
        return;

    shown = std::move (reduced);
    window.showSession (*shown, false);
}
