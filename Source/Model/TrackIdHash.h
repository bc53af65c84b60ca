#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string_view>

/** A hash of an id's UTF-8 bytes for sets and maps keyed by ids (tracks, and the clip and
    audio-file ids of stored projects). The framework's own
    hash decodes the text character by character, several times slower on ids of thirty-odd
    characters; walks over every track of an edit hash each id at least once. Any thread. */
struct TrackIdHash
{
    size_t operator() (const juce::String& id) const noexcept
    {
        const auto* text = id.toRawUTF8();
        return std::hash<std::string_view> {}(std::string_view (text));
    }
};
