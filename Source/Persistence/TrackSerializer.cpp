/*
 * Writes a clip list as text lines joined by "|" and reads such a list back into the same
 * structure. Export builds the whole text in memory and passes it to the file writer in one call,
 * so the result reflects that single write. Import reads the whole file within a size limit, then
 * parses line by line, and a short or malformed line still yields an entry instead of ending the
 * import.
 */
#include "Persistence/TrackSerializer.h"

#include "Debug/DiagnosticLog.h"
#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedTextFile.h"

#include <cstdlib>

namespace
{
// Leading digits as an int: "12ms" reads 12, "x" reads 0, out-of-range values clamp.
int clipListNumber (const juce::StringArray& tokens, int index)
{
    // A line may carry fewer than four fields: "/a.wav|5" gives 5, 0 and 0.
    if (index >= tokens.size())
        return 0;
    // Parsing in 64 bits first lets the clamp see values beyond int; strtoll itself saturates, so
    // even longer digit runs end at the int limits.
    const auto value = std::strtoll (tokens[index].toRawUTF8(), nullptr, 10);
    return (int) juce::jlimit ((long long) INT32_MIN, (long long) INT32_MAX, value);
}
} // namespace

bool TrackSerializer::exportToFile (const juce::Array<ClipsWithMilliseconds>& clips, const juce::File& destination)
{
    juce::String text = "# Session export - created: " + juce::Time::getCurrentTime().toString (true, true, true, false)
                        + "\n";
    for (const auto& clip : clips)
        text << clip.file.getFullPathName() << "|" << clip.firstMs << "|" << clip.secondMs << "|" << clip.thirdMs << "\n";

    const bool written = PersistedTextFile::write (destination, text);
    if (written)
        debug::writeDiagnostic ("Session file created: " + destination.getFullPathName());
    else
        juce::Logger::writeToLog ("Failed to write session file: " + destination.getFullPathName());
    return written;
}

juce::Array<TrackSerializer::ClipsWithMilliseconds> TrackSerializer::importFromFile (const juce::File& source)
{
    juce::Array<ClipsWithMilliseconds> clips;
    juce::String text;
    if (! PersistedTextFile::readText (source, GuardedJsonReader::maxTextBytes, platform::SymbolicLinks::follow, text))
        return clips;

    juce::StringArray lines;
    lines.addLines (text);
    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        juce::StringArray tokens;
        tokens.addTokens (line, "|", {});
        if (tokens.isEmpty())
            continue;
        // A relative path cannot name a file: it would depend on the working directory.
        const auto path = tokens[0];
        ClipsWithMilliseconds clip;
        // The entry is kept with an empty file and its numbers, so a caller must expect entries
        // that name no file.
        clip.file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
        clip.firstMs = clipListNumber (tokens, 1);
        clip.secondMs = clipListNumber (tokens, 2);
        clip.thirdMs = clipListNumber (tokens, 3);
        clips.add (clip);
    }
    debug::writeDiagnostic ("Imported session file: " + source.getFullPathName());
    return clips;
}
