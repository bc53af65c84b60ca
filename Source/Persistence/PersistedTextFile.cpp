#include "Persistence/PersistedTextFile.h"

#include "Platform/DurableFiles.h"

#include <cstring>

juce::MemoryBlock PersistedTextFile::toStoredBytes (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    size_t bareLineFeeds = 0;
    for (size_t i = 0; i < length; ++i)
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            ++bareLineFeeds;

    juce::MemoryBlock bytes (length + bareLineFeeds);
    auto* out = static_cast<char*> (bytes.getData());
    for (size_t i = 0; i < length; ++i)
    {
        if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            *out++ = '\r';
        *out++ = utf8[i];
    }
    return bytes;
}

bool PersistedTextFile::write (const juce::File& target, const juce::String& text)
{
    const auto bytes = toStoredBytes (text);
    return platform::replaceFileDurably (target, bytes.getData(), bytes.getSize());
}
