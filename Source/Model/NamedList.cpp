/*
 * Shortens single names and joins several into one phrase for messages.
 */
#include "Model/NamedList.h"

namespace namedlist
{
juce::String shortenedInTheMiddle (const juce::String& text, int limit)
{
    if (text.length() <= limit)
        return text;
    // The ellipsis uses one character of the limit and the start gets the odd one: a limit of 40
    // gives a tail of 19 and a head of 20.
    const auto tail = (limit - 1) / 2;
    const auto head = limit - 1 - tail;
    return text.substring (0, head) + juce::String::charToString (0x2026) + text.substring (text.length() - tail);
}

juce::String join (const juce::StringArray& names, int count)
{
    if (names.isEmpty())
        return {};
    const auto rest = count - names.size();
    if (rest > 0)
        return names.joinIntoString (", ") + " and " + juce::String (rest) + " more";
    if (names.size() == 1)
        return names[0];
    juce::StringArray allButLast (names);
    allButLast.removeRange (names.size() - 1, 1);
    return allButLast.joinIntoString (", ") + " and " + names[names.size() - 1];
}
} // namespace namedlist
