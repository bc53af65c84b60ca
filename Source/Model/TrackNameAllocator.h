#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Hands out track names that no other track of the edit uses: the base itself when it
// is free, else the base with the next free suffix, " n" (Audio 2) or, when the base
// ends in a digit, a letter (Take 1A). An allocator lives for one operation (creating
// tracks, renaming tracks); its counters persist for that operation so successive
// requests for one base get successive suffixes. Names are compared exactly
// (case-sensitive). Message thread only; not shared between threads.

class Track;

class TrackNameAllocator
{
public:
    /** What is known of one base name. */
    struct BaseNameState
    {
        int numericSuffix = 0;  ///< highest number used as " n" after this base
        int alphaSuffix = 0;    ///< highest letter suffix used after this base (A = 1)
        bool baseTaken = false; ///< the bare base is in use
    };

    /** Knows no names; the caller seeds it with registerExistingName and markNameUsed. */
    TrackNameAllocator() = default;

    /** Learns the names of the edit's tracks in list order: each is taken, and what it
        implies for its base is registered. */
    explicit TrackNameAllocator (const std::vector<juce::String>& existingNames);

    /** Learns the names of the tracks in list order, as the names constructor does;
        null entries are skipped. */
    explicit TrackNameAllocator (const std::vector<std::shared_ptr<Track>>& tracks);

    /** Adds the name to the names in use without registering it. */
    void markNameUsed (const juce::String& name);

    /** Records what an existing name implies for its base: a letter suffix after a digit
        raises the base's letter counter, a " n" suffix its number counter, anything else
        marks the name itself as a taken base. Does not add the name to the names in use. */
    void registerExistingName (const juce::String& name);

    /** A name not in use, which is then in use: the base itself when it is free and none of
        its suffixed forms is known, else the base with its next free suffix. */
    juce::String allocateUniqueName (const juce::String& baseName);

    //==============================================================================
    /** Splits "base n" (last space, then only decimal digits with a value from 1 to the
        largest 32-bit int). False when there is no such suffix or the space is first. */
    static bool tryParseSuffixForBaseName (const juce::String& name, juce::String& outBase, int& outNumber);

    /** Splits "base" + letters where the base ends in a decimal digit; the letters read
        case-insensitively in bijective base 26 (A = 1, Z = 26, AA = 27). False when there
        is no such suffix or the index does not fit a positive 32-bit int. */
    static bool tryParseAlphaSuffixForNumericEndingBaseName (const juce::String& name, juce::String& outBase,
                                                             int& outIndex);

    /** Capital letters in bijective base 26: 1 is "A", 26 "Z", 27 "AA", 703 "AAA"; empty for
        0 and below. */
    static juce::String alphaSuffixFromIndex (int index);

private:
    //==============================================================================
    std::unordered_set<juce::String> usedNames;
    std::unordered_map<juce::String, BaseNameState> baseStates;
};
