#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

// What a track header or lane needs to draw one visible track. Plain values,
// made by the track hierarchy controller and published in the edit state.
// Message thread.

/** One enclosing folder of a track. */
struct TrackHierarchyFolderEntry
{
    juce::String trackId; ///< the folder
    int depth = 0;        ///< index in the path, 0 = outermost
    juce::Colour colour;  ///< the folder's resolved colour
};

/** One visible track in display order. */
struct TrackHierarchyTrackInfo
{
    juce::String trackId;
    std::optional<juce::String> parentFolderTrackId; ///< when the parent is a folder or group folder of the edit
    bool isFolder = false;                           ///< kind Folder or GroupFolder
    bool isExpanded = true;                          ///< for a folder: not collapsed; always true otherwise
    int depth = 0;                                   ///< number of enclosing folders
    int positionInFolder = 0;                        ///< index among visible siblings ("__root__" counts together)
    std::vector<int> openedFolderDepths;             ///< ascending tree-guide levels passing through this row
    juce::Colour resolvedColour;
    std::vector<TrackHierarchyFolderEntry> folderPath; ///< outermost first
};
