#pragma once

#include <juce_core/juce_core.h>

/** The project a session holds in a persistence root, as that root's manifest last showed it
    to the session (when it opened the project or last saved it). A save replaces only the
    project its session holds, and only while the manifest still shows what the session saw:
    another program's save in between bumps the generation.

    A plain value; message thread, like the session that keeps it.
*/
struct ProjectClaim
{
    juce::File root;            ///< the persistence root; empty while the session holds no project
    bool hasManifest = false;   ///< false when a ".bmk" copy was opened from a root without a manifest
    juce::String projectId;     ///< empty for a manifest written before projects had ids
    juce::int64 generation = 0; ///< 0 for a manifest written before generations were kept

    bool holds (const juce::File& candidate) const { return root != juce::File() && root == candidate; }
};
