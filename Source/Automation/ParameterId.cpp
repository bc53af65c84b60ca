#include "Automation/ParameterId.h"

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
    return automationOwnerTypeToToken (ownerType) + ":" + ownerId + ":" + key;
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

bool ParameterId::operator<(const ParameterId& other) const
{
    return toString().compare (other.toString()) < 0;
}
