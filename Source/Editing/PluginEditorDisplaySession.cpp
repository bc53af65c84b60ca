/*
 * Turns refs of inserts into the session the editor window shows. Refs lacking either id are
 * passed over, and the key is set once a member exists.
 */
#include "Editing/PluginEditorDisplaySession.h"

PluginEditorDisplaySession PluginEditorDisplaySessionBuilder::build (const std::vector<TrackPluginRef>& refs)
{
    PluginEditorDisplaySession session;
    for (const auto& ref : refs)
    {
        if (ref.trackId.isEmpty() || ref.pluginId.isEmpty())
            continue;
        session.members.push_back ({ref.trackId, ref.pluginId});
        session.gestureMembers.push_back ({ref.trackId, ref.pluginId});
    }

    if (! session.members.empty() && ! refs.empty())
        session.key = refs.front().pluginId;
    return session;
}
