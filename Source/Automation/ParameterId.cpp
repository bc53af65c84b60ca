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
/** Walks the code points of an id's text form "<token>:<owner id>:<key>" without building it. */
class TextFormCursor
{
public:
    explicit TextFormCursor (const ParameterId& id) noexcept
        : pieces {juce::CharPointer_UTF8 (ParameterId::automationOwnerTypeTokenLiteral (id.ownerType)),
                  juce::CharPointer_UTF8 (colon), id.ownerId.getCharPointer(), juce::CharPointer_UTF8 (colon),
                  id.key.getCharPointer()}
    {
    }

    /** The next code point; 0 at the end. */
    juce::juce_wchar next() noexcept
    {
        while (piece < std::size (pieces) && pieces[piece].isEmpty())
            ++piece;
        return piece < std::size (pieces) ? pieces[piece].getAndAdvance() : 0;
    }

private:
    static constexpr char colon[] = ":";
    juce::CharPointer_UTF8 pieces[5];
    size_t piece = 0;
};

template <typename NextA, typename NextB>
int compareCodePoints (NextA nextA, NextB nextB) noexcept
{
    for (;;)
    {
        const auto a = nextA();
        const auto b = nextB();
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}
} // namespace

int ParameterId::compareTextForms (const ParameterId& a, const ParameterId& b) noexcept
{
    // The common case, in every map keyed by id: the same owner type, so the same "<token>:".
    // UTF-8 bytes sort as their code points do, so the rest compares byte by byte, unless
    // one owner id ends where the other goes on (then a ":" meets the longer one's text).
    if (a.ownerType == b.ownerType)
    {
        const auto* x = a.ownerId.getCharPointer().getAddress();
        const auto* y = b.ownerId.getCharPointer().getAddress();
        while (*x != 0 && *x == *y)
        {
            ++x;
            ++y;
        }
        if (*x != 0 && *y != 0)
            return (unsigned char) *x < (unsigned char) *y ? -1 : 1;
        if (*x == 0 && *y == 0)
        {
            const auto keys = std::strcmp (a.key.getCharPointer().getAddress(), b.key.getCharPointer().getAddress());
            return (keys > 0) - (keys < 0);
        }
    }

    TextFormCursor cursorA (a);
    TextFormCursor cursorB (b);
    return compareCodePoints ([&]() noexcept { return cursorA.next(); }, [&]() noexcept { return cursorB.next(); });
}

int ParameterId::compareTextForm (const ParameterId& id, const juce::String& text) noexcept
{
    TextFormCursor cursor (id);
    auto other = text.getCharPointer();
    return compareCodePoints ([&]() noexcept { return cursor.next(); },
                              [&]() noexcept { return other.getAndAdvance(); });
}
