#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class Edit;

/** The inspector's target tracks: the selection, or the frozen set while locked. An empty
    list means no target, locked or not. A plain value; any thread. */
struct TargetTrackScope
{
    std::vector<juce::String> trackIds; ///< in the source's order; each named a track when resolved
    bool isLocked = false;              ///< the set comes from the lock and does not follow the selection

    bool operator== (const TargetTrackScope&) const = default;
};

/** Turns selected or locked ids into a scope, dropping ids that name no track. Message thread. */
class TargetTrackScopeResolver
{
public:
    TargetTrackScope resolve (const Edit& edit, const std::vector<juce::String>& selectedTrackIds, bool locked,
                              const std::vector<juce::String>& lockedTrackIds) const;
};
