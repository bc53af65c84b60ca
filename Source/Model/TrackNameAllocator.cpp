/*
 * Finds a name not yet in use from two records: the exact names taken, and for each base the
 * highest number and letter suffix met. The constructors feed each name into both.
 * allocateUniqueName returns the bare base only when neither record knows it or a suffixed form of
 * it; otherwise it steps the base's counter until the candidate is missing from the names in use.
 * The letter parser and alphaSuffixFromIndex use the same numbering, so a suffix read from an
 * existing name is continued by the next one.
 */
#include "Model/TrackNameAllocator.h"

#include "Model/Track.h"

#include <limits>

namespace
{
bool isAsciiDigit (juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

bool isAsciiLetter (juce::juce_wchar c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/** Next value of a suffix counter. A counter already at the top of the int range starts
    again from 1, so the search goes on through the lower suffixes that are still free
    instead of overflowing. */
int nextCounterValue (int counter) noexcept
{
    return counter >= std::numeric_limits<int>::max() ? 1 : counter + 1;
}
} // namespace

TrackNameAllocator::TrackNameAllocator (const std::vector<juce::String>& existingNames)
{
    for (const auto& name : existingNames)
    {
        markNameUsed (name);
        registerExistingName (name);
    }
}

TrackNameAllocator::TrackNameAllocator (const std::vector<std::shared_ptr<Track>>& tracks)
{
    for (const auto& track : tracks)
    {
        if (track == nullptr)
            continue;

        markNameUsed (track->getName());
        registerExistingName (track->getName());
    }
}

void TrackNameAllocator::markNameUsed (const juce::String& name)
{
    usedNames.insert (name);
}

void TrackNameAllocator::registerExistingName (const juce::String& name)
{
    juce::String base;
    int value = 0;

    if (tryParseAlphaSuffixForNumericEndingBaseName (name, base, value))
    {
        auto& state = baseStates[base];
        state.alphaSuffix = std::max (state.alphaSuffix, value);
    }
    else if (tryParseSuffixForBaseName (name, base, value))
    {
        // "Audio 2" raises the counter of "Audio" only. That "Audio 2" itself is taken is known
        // from usedNames alone, so seeding needs both calls.
        auto& state = baseStates[base];
        state.numericSuffix = std::max (state.numericSuffix, value);
    }
    else
    {
        baseStates[name].baseTaken = true;
    }
}

juce::String TrackNameAllocator::allocateUniqueName (const juce::String& baseName)
{
    auto& state = baseStates[baseName];

    // With only "Audio 2" known, a request for "Audio" gives "Audio 3", although the bare name is
    // unused.
    if (! usedNames.contains (baseName) && ! state.baseTaken && state.numericSuffix == 0 && state.alphaSuffix == 0)
    {
        state.baseTaken = true;
        usedNames.insert (baseName);
        return baseName;
    }

    juce::String candidate;

    // An empty base has no last character to test, so once taken it goes to the number branch.
    if (baseName.isNotEmpty() && isAsciiDigit (baseName.getLastCharacter()))
    {
        do
        {
            state.alphaSuffix = nextCounterValue (state.alphaSuffix);
            candidate = baseName + alphaSuffixFromIndex (state.alphaSuffix);
        } while (usedNames.contains (candidate));
    }
    else
    {
        // The counter alone is not enough: it can restart from 1, and markNameUsed adds names that
        // no counter has seen.
        do
        {
            state.numericSuffix = nextCounterValue (state.numericSuffix);
            candidate = baseName + " " + juce::String (state.numericSuffix);
        } while (usedNames.contains (candidate));
    }

    usedNames.insert (candidate);
    return candidate;
}

//==============================================================================
bool TrackNameAllocator::tryParseSuffixForBaseName (const juce::String& name, juce::String& outBase, int& outNumber)
{
    const auto space = name.lastIndexOfChar (' ');
    // Rejects a missing space (-1) and a leading one (0), which would leave an empty base.
    if (space <= 0)
        return false;

    const auto suffix = name.substring (space + 1);
    if (suffix.isEmpty())
        return false;

    // Accumulated in 64 bits so that a long run of digits is rejected instead of wrapping.
    juce::int64 value = 0;
    for (auto c : suffix)
    {
        if (! isAsciiDigit (c))
            return false;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return false;
    }

    // "Audio 0" does not count as a suffixed form, so it is registered as a base of its own.
    if (value <= 0)
        return false;

    outBase = name.substring (0, space);
    outNumber = (int) value;
    return true;
}

bool TrackNameAllocator::tryParseAlphaSuffixForNumericEndingBaseName (const juce::String& name, juce::String& outBase,
                                                                      int& outIndex)
{
    if (name.isEmpty())
        return false;

    auto runStart = name.length();
    while (runStart > 0 && isAsciiLetter (name[runStart - 1]))
        --runStart;

    // Needs letters at the end and something before them: "Take 1" and "Bass" both stop here.
    if (runStart == name.length() || runStart == 0)
        return false;

    const auto base = name.substring (0, runStart);
    if (! isAsciiDigit (base.getLastCharacter()))
        return false;

    juce::int64 index = 0;
    for (auto c : name.substring (runStart))
    {
        const auto letter = (c >= 'a' ? c - 'a' : c - 'A') + 1;
        // "Take 1AB" reads A as 1, then B as 1 * 26 + 2 = 28.
        index = index * 26 + letter;
        if (index > std::numeric_limits<int>::max())
            return false;
    }

    outBase = base;
    outIndex = (int) index;
    return true;
}

juce::String TrackNameAllocator::alphaSuffixFromIndex (int index)
{
    juce::String letters;
    while (index > 0)
    {
        // The letters stand for 1 to 26 with no zero, hence index - 1 in both steps: 28 gives 27 %
        // 26 = 1, "B", then 27 / 26 = 1, "A", so "AB".
        letters = juce::String::charToString ((juce::juce_wchar) ('A' + (index - 1) % 26)) + letters;
        index = (index - 1) / 26;
    }
    return letters;
}
