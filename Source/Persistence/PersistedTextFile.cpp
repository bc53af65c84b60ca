/*
 * Turns texts into their stored bytes, with a carriage return before each bare line feed, and
 * hands them to the platform layer's durable replacement; the other way, it reads bytes within a
 * limit and decodes them. write always converts, writeUtf8 converts only when it finds a bare line
 * feed, and writeStreamed converts nothing, so its producer must already give CR LF. Reads pass
 * through readBytes, which turns each platform status into an error text, then through
 * textOfStoredBytes. Nothing is kept between calls.
 */
#include "Persistence/PersistedTextFile.h"

#include "Persistence/PersistenceError.h"
#include "Platform/DurableFiles.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

juce::MemoryBlock PersistedTextFile::toStoredBytes (const juce::String& text)
{
    // The view borrows the string's own buffer, which outlives the call below.
    const auto* utf8 = text.toRawUTF8();
    return toStoredBytesOfUtf8 (std::string_view (utf8, std::strlen (utf8)));
}

juce::MemoryBlock PersistedTextFile::toStoredBytesOfUtf8 (std::string_view utf8)
{
    const auto length = utf8.size();

    // Counting first gives the exact size for one allocation: "a\nb\r\nc" is 6 bytes with one bare
    // line feed, so 7 are stored.
    size_t bareLineFeeds = 0;
    for (size_t i = 0; i < length; ++i)
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            ++bareLineFeeds;

    juce::MemoryBlock bytes (length + bareLineFeeds);
    auto* out = static_cast<char*> (bytes.getData());
    if (bareLineFeeds == 0)
    {
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (length > 0)
            std::memcpy (out, utf8.data(), length);
        return bytes;
    }

    for (size_t i = 0; i < length; ++i)
    {
        // This must stay the same test as in the count above; a line feed counted there but not
        // here, or the reverse, would leave the block partly unfilled or overrun it.
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            *out++ = '\r';
        *out++ = utf8[i];
    }
    return bytes;
}

bool PersistedTextFile::write (const juce::File& target, const juce::String& text, int* errorNumber)
{
    const auto bytes = toStoredBytes (text);
    return platform::replaceFileDurably (target, bytes.getData(), bytes.getSize(), errorNumber);
}

bool PersistedTextFile::writeUtf8 (const juce::File& target, std::string_view utf8, int* errorNumber)
{
    // Texts from the JSON writer end every line with CR LF already: written as they are,
    // without a copy of tens of megabytes.
    bool bareLineFeed = false;
    // After a final line feed, at + 1 equals the size, and find then returns npos.
    for (size_t at = utf8.find ('\n'); at != std::string_view::npos && ! bareLineFeed; at = utf8.find ('\n', at + 1))
        bareLineFeed = at == 0 || utf8[at - 1] != '\r';
    if (! bareLineFeed)
        return platform::replaceFileDurably (target, utf8.data(), utf8.size(), errorNumber);

    const auto bytes = toStoredBytesOfUtf8 (utf8);
    return platform::replaceFileDurably (target, bytes.getData(), bytes.getSize(), errorNumber);
}

bool PersistedTextFile::writeStreamed (const juce::File& target, const Producer& produce, int* errorNumber)
{
    platform::DurableFileReplacement file (target);
    // The order matters: commit is reached only when the producer returned true, so a text cut
    // short does not replace the target.
    const bool ok = file.isOpen()
                    && produce ([&file] (std::string_view piece) { return file.append (piece.data(), piece.size()); })
                    && file.commit();
    // The caller's number is set only on failure; on success it keeps what it held.
    if (! ok && errorNumber != nullptr)
        *errorNumber = file.getErrorNumber();
    return ok;
}

//==============================================================================
bool PersistedTextFile::readBytes (const juce::File& file, size_t maxBytes, platform::SymbolicLinks links,
                                   juce::MemoryBlock& out, juce::String* error)
{
    using Status = platform::WholeFileRead::Status;
    const auto path = file.getFullPathName();
    // The framework's strings are counted in int: nothing longer is a text.
    const auto read = platform::readWholeRegularFile (file, std::min (maxBytes, (size_t) INT_MAX), links, out);
    // Only ok leaves the switch; each other status returns with its own message, a folder sharing
    // the one for a missing file.
    switch (read.status)
    {
        case Status::ok: break;
        case Status::missing:
        case Status::folder: return failWith (error, "Missing file: " + path);
        case Status::notRegularFile: return failWith (error, "Not a regular file: " + path);
        case Status::symbolicLink: return failWith (error, "File is a symbolic link: " + path);
        case Status::tooLarge: return failWith (error, "File is too large: " + path);
        case Status::failed:
            return failWith (error, "Failed to read file: " + path + " ("
                                        + juce::String (std::generic_category().message (read.errorNumber)) + ")");
    }
    return true;
}

juce::String PersistedTextFile::textOfStoredBytes (const void* data, size_t size)
{
    // The framework reads one byte past the end of bytes that are a UTF-8 byte-order mark
    // and nothing else.
    const auto* bytes = static_cast<const unsigned char*> (data);
    // The size is tested first, so shorter data is not indexed.
    if (size == 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
        return {};
    // The size is narrowed to int: readBytes caps its result at INT_MAX, and a direct caller must
    // keep to the same limit.
    return juce::String::createStringFromData (data, (int) size);
}

// Uses the same decoder as readText, so a UTF-8 byte-order mark alone counts as empty, at a cost
// that does not grow with the file.
bool PersistedTextFile::isEmptyText (const juce::MemoryBlock& bytes)
{
    // No byte, or a NUL as the first character (after a byte-order mark): the first eight
    // bytes decide that.
    return textOfStoredBytes (bytes.getData(), std::min<size_t> (bytes.getSize(), 8)).isEmpty();
}

bool PersistedTextFile::readText (const juce::File& file, size_t maxBytes, platform::SymbolicLinks links,
                                  juce::String& out, juce::String* error)
{
    juce::MemoryBlock bytes;
    if (! readBytes (file, maxBytes, links, bytes, error))
        return false;
    out = textOfStoredBytes (bytes.getData(), bytes.getSize());
    return true;
}
