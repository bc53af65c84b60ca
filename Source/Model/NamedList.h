#pragma once

#include <juce_core/juce_core.h>

// How a message names a few things out of many, short enough for a call-out of eight lines.
// Any thread.

namespace namedlist
{
/** The text with its middle replaced by an ellipsis when it is longer than the limit: the
    start and the end (a file's extension, a folder's last names) say the most. */
juce::String shortenedInTheMiddle (const juce::String& text, int limit);

/** "A", "A and B", "A, B and C", or "A, B, C and 2 more" when count is beyond the names;
    empty without names. */
juce::String join (const juce::StringArray& names, int count);
} // namespace namedlist
