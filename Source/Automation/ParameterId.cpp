#include "Automation/ParameterId.h"

#include <cstring>
#include <iterator>

ParameterId::ParameterId (AutomationOwnerType type, juce::String ownerIdIn, juce::String keyIn)
    : ownerType (type), ownerId (std::move (ownerIdIn)), key (std::move (keyIn))
{
}

ParameterId::ParameterId (const AutomationOwner& owner, juce::String keyIn)
    : ParameterId (owner.type, owner.id, std::move (keyIn))
{
}

ParameterId ParameterId::fromTrackId (const juce::String& trackId, const juce::String& key)
{
    return {AutomationOwnerType::track, trackId, key};
}

ParameterId ParameterId::fromPluginId (const juce::String& pluginInstanceId, const juce::String& key)
{
    return {AutomationOwnerType::plugin, pluginInstanceId, key};
}

juce::String ParameterId::automationOwnerTypeToToken (AutomationOwnerType type)
{
    return automationOwnerTypeTokenLiteral (type);
}

const char* ParameterId::automationOwnerTypeTokenLiteral (AutomationOwnerType type) noexcept
{
    switch (type)
    {
        case AutomationOwnerType::track:
            return "track";
        case AutomationOwnerType::clip:
            return "clip";
        case AutomationOwnerType::plugin:
            return "plugin";
    }
    return "unknown";
}

std::optional<AutomationOwnerType> ParameterId::automationOwnerTypeFromToken (const juce::String& token)
{
    if (token == "track")
        return AutomationOwnerType::track;
    if (token == "clip")
        return AutomationOwnerType::clip;
    if (token == "plugin")
        return AutomationOwnerType::plugin;
    return std::nullopt;
}

juce::String ParameterId::toString() const
{
    // One allocation: a graph build makes one key per parameter, and joining the parts with
    // operator+ made a string per step.
    const char* token = automationOwnerTypeTokenLiteral (ownerType);
    juce::String text;
    text.preallocateBytes (std::strlen (token) + ownerId.getNumBytesAsUTF8() + key.getNumBytesAsUTF8() + 3);
    text << token << ':' << ownerId << ':' << key;
    return text;
}

std::optional<ParameterId> ParameterId::fromString (const juce::String& text)
{
    const int a = text.indexOfChar (':');
    if (a < 1)
        return std::nullopt;

    const int b = text.indexOfChar (a + 1, ':');
    if (b < a + 2 || b > text.length() - 2)
        return std::nullopt;

    const auto type = automationOwnerTypeFromToken (text.substring (0, a));
    if (! type.has_value())
        return std::nullopt;

    return ParameterId (*type, text.substring (a + 1, b), text.substring (b + 1));
}

namespace
{
/** Walks the UTF-8 bytes of an id's text form "<token>:<owner id>:<key>" without building it.
    UTF-8 bytes sort as their code points do, so comparing bytes gives the text order. */
class TextFormBytes
{
public:
    explicit TextFormBytes (const ParameterId& id) noexcept
        : pieces {ParameterId::automationOwnerTypeTokenLiteral (id.ownerType), ":", id.ownerId.toRawUTF8(), ":",
                  id.key.toRawUTF8()}
    {
    }

    /** The next byte; 0 at the end. */
    unsigned char next() noexcept
    {
        while (piece < std::size (pieces) && *pieces[piece] == 0)
            ++piece;
        return piece < std::size (pieces) ? (unsigned char) *pieces[piece]++ : 0;
    }

private:
    const char* pieces[5];
    size_t piece = 0;
};
} // namespace

int ParameterId::compareTextForms (const ParameterId& a, const ParameterId& b) noexcept
{
    // The common case, in every map keyed by id: the same owner type, so the same "<token>:".
    // UTF-8 bytes sort as their code points do, so the rest compares byte by byte, unless
    // one owner id ends where the other goes on (then a ":" meets the longer one's text).
    // Ids of one parameter mostly share their texts (a track's id, a native key): the same
    // address settles a piece without reading it.
    if (a.ownerType == b.ownerType)
    {
        const auto* x = a.ownerId.toRawUTF8();
        const auto* y = b.ownerId.toRawUTF8();
        bool sameOwner = x == y;
        if (! sameOwner)
        {
            while (*x != 0 && *x == *y)
            {
                ++x;
                ++y;
            }
            if (*x != 0 && *y != 0)
                return (unsigned char) *x < (unsigned char) *y ? -1 : 1;
            sameOwner = *x == 0 && *y == 0;
        }
        if (sameOwner)
        {
            const auto* keyA = a.key.toRawUTF8();
            const auto* keyB = b.key.toRawUTF8();
            if (keyA == keyB)
                return 0;
            const auto keys = std::strcmp (keyA, keyB);
            return (keys > 0) - (keys < 0);
        }
    }

    TextFormBytes bytesA (a);
    TextFormBytes bytesB (b);
    for (;;)
    {
        const auto x = bytesA.next();
        const auto y = bytesB.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

int ParameterId::compareTextForm (const ParameterId& id, const juce::String& text) noexcept
{
    // Maps keyed by text forms search with this: the pieces of the id's text form are
    // compared with the text byte by byte, nothing decoded.
    const char* pieces[] = {automationOwnerTypeTokenLiteral (id.ownerType), ":", id.ownerId.toRawUTF8(), ":",
                            id.key.toRawUTF8()};
    const auto* other = text.toRawUTF8();
    for (const auto* piece : pieces)
        for (; *piece != 0; ++piece, ++other)
            if (*piece != *other) // also where the text ends first
                return (unsigned char) *piece < (unsigned char) *other ? -1 : 1;
    return *other == 0 ? 0 : -1;
}
