/*
 * Keeps one fixed table of group folders and answers key lookups and colour requests from it by
 * linear search.
 */
#include "Model/GroupFolder.h"

const std::vector<GroupFolder>& getStandardGroupFolders()
{
    // A function-local static: built once, thread-safe, immutable afterwards.
    static const std::vector<GroupFolder> folders {
        {"DIR", "DIR", "Direct", "On-screen dialogue and narration", StemType::Dial},
        {"BRT", "BRT", "Backgrounds", "Background and walla recordings", StemType::ADR},
        {"AMB", "AMB", "Ambience", "Environmental atmosphere and tone", StemType::Ambience},
        {"FX", "FX", "Effects", "Sound effects and foley", StemType::Foley},
        {"SD", "SD", "Sound Design", "Designed and processed sounds", StemType::Effects},
        {"MUS", "MUS", "Music", "Score and licensed music", StemType::Music},
        {"WORK", "WORK", "Work", "Work-in-progress and scratch tracks", StemType::VoiceOver},
    };
    return folders;
}

const GroupFolder* findGroupFolderByKey (const juce::String& key)
{
    // Iterates by reference, so the returned pointer aims into the static table and outlives this
    // call; callers must not delete it.
    for (const auto& folder : getStandardGroupFolders())
        if (folder.key == key)
            return &folder;
    return nullptr;
}

juce::Colour getGroupFolderColour (const juce::String& key)
{
    const auto* folder = findGroupFolderByKey (key);
    // "BRT" gives the ADR colour; "amb" matches no key, so it gets the Dial colour, the same as
    // "DIR".
    return defaultStemColor (folder != nullptr ? folder->stem : StemType::Dial);
}
