#pragma once

#include "Platform/FileAccess.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>

/** The stored form of every persisted text and the checked way to write it: UTF-8 without
    a byte-order mark, each line feed stored as CR LF (a CR LF already in the text stays one
    pair). The framework's `File::replaceWithText` ignores write errors; this writes a
    temporary file beside the target with every write, the flush, the fsync and the close
    checked, renames it over the target and fsyncs the folder, so a target is either the
    old file or the whole new text.

    Every file read from a project or a template comes through readBytes or readText: only
    a regular file is read, never more than the caller's limit, and a FIFO or a device at
    the path fails at once instead of blocking or streaming. Any thread.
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

    //==============================================================================
    /** Reads the whole file into out, at most maxBytes. False, out empty, with "Missing
        file: " (nothing there, or a folder), "Not a regular file: ", "File is a symbolic
        link: " (links refused), "File is too large: " or "Failed to read file: " followed by
        the path (and, for the last, the system's reason). An empty file reads as no bytes. */
    static bool readBytes (const juce::File& file, size_t maxBytes, platform::SymbolicLinks links,
                           juce::MemoryBlock& out, juce::String* error = nullptr);

    /** The same, giving the framework's string of the bytes (UTF-8 or UTF-16 by its byte-order
        mark); out is unchanged on failure. */
    static bool readText (const juce::File& file, size_t maxBytes, platform::SymbolicLinks links, juce::String& out,
                          juce::String* error = nullptr);

    /** The framework's string of stored bytes (UTF-8 or UTF-16 by its byte-order mark); at
        most size bytes are read, whatever the bytes are. */
    static juce::String textOfStoredBytes (const void* data, size_t size);

    /** True when the framework's string of the bytes is empty (no byte, or a NUL first). */
    static bool isEmptyText (const juce::MemoryBlock& bytes);
};
