#pragma once

#include "Model/StemType.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <vector>

// The standard group folders that stand for the stems of a film mix. The table is
// built once on first use and never changes afterwards. Any thread.

/** One standard group folder. */
struct GroupFolder
{
    juce::String key;               ///< stable key; projects and templates refer to the folder by it
    juce::String code;              ///< short code; a group folder track is named after it
    juce::String name;              ///< display name
    juce::String description;       ///< one-line description
    StemType stem = StemType::Dial; ///< the stem whose default colour the folder takes
};

/** The standard group folders, in the order every list offers them: DIR, BRT, AMB, FX,
    SD, MUS, WORK. Shared for the life of the process; read-only. */
const std::vector<GroupFolder>& getStandardGroupFolders();

/** The first standard group folder whose key equals the text exactly (case-sensitive),
    or null. */
const GroupFolder* findGroupFolderByKey (const juce::String& key);

/** The default colour of the stem of the folder with that key, or the Dial colour when no
    folder has that key. User colour preferences are not applied here. */
juce::Colour getGroupFolderColour (const juce::String& key);
