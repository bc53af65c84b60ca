#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>

/** The stored form of every persisted text and the checked way to write it: UTF-8 without
    a byte-order mark, each line feed stored as CR LF (a CR LF already in the text stays one
    pair). The framework's `File::replaceWithText` ignores write errors; this writes a
    temporary file beside the target with every write, the flush, the fsync and the close
    checked, renames it over the target and fsyncs the folder, so a target is either the
    old file or the whole new text. Any thread.
*/
class PersistedTextFile
{
public:
    /** The bytes stored for the text. */
    static juce::MemoryBlock toStoredBytes (const juce::String& text);
    /** The same for a text already in UTF-8. */
    static juce::MemoryBlock toStoredBytesOfUtf8 (std::string_view utf8);

    /** Replaces the file's content with the text; false, the old content kept, on failure,
        with the failed file operation's errno in errorNumber when given (0 when no file
        operation failed). */
    static bool write (const juce::File& target, const juce::String& text, int* errorNumber = nullptr);
    /** The same for a text already in UTF-8 (large texts skip the framework's string). */
    static bool writeUtf8 (const juce::File& target, std::string_view utf8, int* errorNumber = nullptr);

    /** Takes the stored bytes piece by piece; false when they could not be written. */
    using Sink = std::function<bool (std::string_view piece)>;
    /** Passes the whole text, already in its stored form, to the sink; false on failure. */
    using Producer = std::function<bool (const Sink& sink)>;

    /** The same for a text made while it is written (large texts never held whole); a
        failure of the producer or of a write keeps the old content. */
    static bool writeStreamed (const juce::File& target, const Producer& produce, int* errorNumber = nullptr);
};
