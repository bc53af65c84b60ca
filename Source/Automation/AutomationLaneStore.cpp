#include "Automation/AutomationLaneStore.h"

#include <iterator>

namespace
{
/** Compares the text form of the id with the text code point by code point, the order of
    juce::String::compare, without building the text form. */
int compareIdWithText (const ParameterId& id, const juce::String& text) noexcept
{
    static const char colon[] = ":";
    juce::CharPointer_UTF8 pieces[] = {
        juce::CharPointer_UTF8 (ParameterId::automationOwnerTypeTokenLiteral (id.ownerType)),
        juce::CharPointer_UTF8 (colon), id.ownerId.getCharPointer(), juce::CharPointer_UTF8 (colon),
        id.key.getCharPointer()};
    size_t piece = 0;
    auto nextIdChar = [&]() noexcept -> juce::juce_wchar
    {
        while (piece < std::size (pieces) && pieces[piece].isEmpty())
            ++piece;
        return piece < std::size (pieces) ? pieces[piece].getAndAdvance() : 0;
    };

    auto other = text.getCharPointer();
    for (;;)
    {
        const auto a = nextIdChar();
        const auto b = other.getAndAdvance();
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

} // namespace

bool AutomationKeyLess::operator() (const ParameterId& a, const juce::String& b) const noexcept
{
    return compareIdWithText (a, b) < 0;
}

bool AutomationKeyLess::operator() (const juce::String& a, const ParameterId& b) const noexcept
{
    return compareIdWithText (b, a) > 0;
}

//==============================================================================
const ParameterDefinition* AutomationLaneStore::findDefinition (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = definitions.find (id);
    return it != definitions.end() ? &it->second : nullptr;
}

const Automation* AutomationLaneStore::findLane (const ParameterId& id) const noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

Automation* AutomationLaneStore::findLane (const ParameterId& id) noexcept
{
    if (! id.isValid())
        return nullptr;
    const auto it = lanes.find (id);
    return it != lanes.end() ? &it->second : nullptr;
}

const ParameterDefinition* AutomationLaneStore::findDefinitionByKey (const juce::String& key) const
{
    const auto it = definitions.find (key);
    return it != definitions.end() ? &it->second : nullptr;
}
