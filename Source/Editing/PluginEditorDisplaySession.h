#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One insert of one track. */
struct TrackPluginRef
{
    juce::String trackId;  ///< the track
    juce::String pluginId; ///< the instance id of one of its inserts

    bool operator== (const TrackPluginRef&) const = default;
};

/** One insert shown by the plug-in editor window. */
struct PluginEditorDisplayMember
{
    juce::String trackId;
    juce::String pluginId;

    bool operator== (const PluginEditorDisplayMember&) const = default;
};

/** What the single plug-in editor window shows: the key insert and the inserts it stands
    for (the same plug-in on several tracks edited together). An empty key shows nothing.
    Plain data; any thread. */
struct PluginEditorDisplaySession
{
    juce::String key;                                  ///< plug-in id of the insert whose editor is shown
    std::vector<PluginEditorDisplayMember> members;    ///< the inserts the window stands for
    std::vector<PluginEditorDisplayMember> gestureMembers; ///< the inserts its parameter gestures reach

    bool operator== (const PluginEditorDisplaySession&) const = default;
};

/** Builds display sessions. Any thread. */
class PluginEditorDisplaySessionBuilder
{
public:
    PluginEditorDisplaySessionBuilder() = delete;

    /** Key: the first ref's plug-in id; members (both lists): every ref with both ids
        non-empty, in order. With no such ref the key is empty. */
    static PluginEditorDisplaySession build (const std::vector<TrackPluginRef>& refs);
};
