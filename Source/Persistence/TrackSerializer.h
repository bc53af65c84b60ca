#pragma once

#include <juce_core/juce_core.h>

/** The clip list text file: a header comment, then one line per audio file with three
    millisecond values ("<path>|<first>|<second>|<third>"), UTF-8, CR LF. Any thread; it
    touches nothing shared but the file and the framework's logger.
*/
class TrackSerializer
{
public:
    struct ClipsWithMilliseconds
    {
        juce::File file;
        int firstMs = 0;
        int secondMs = 0;
        int thirdMs = 0;

        bool operator== (const ClipsWithMilliseconds& other) const
        {
            return file == other.file && firstMs == other.firstMs && secondMs == other.secondMs
                   && thirdMs == other.thirdMs;
        }
    };

    /** Writes the list (a checked write: the old file stays whole on failure); logs
        "Session file created: " or "Failed to write session file: " with the path. */
    static bool exportToFile (const juce::Array<ClipsWithMilliseconds>& clips, const juce::File& destination);

    /** The entries of the file; empty when it is no file. Comment ("#") and blank lines are
        skipped; missing or malformed numbers read 0; tokens past the fourth are ignored. */
    static juce::Array<ClipsWithMilliseconds> importFromFile (const juce::File& source);
};
