/*
 * Finds a hosted plug-in's parameters by the ID the plug-in gives them instead of by position.
 * resolveKey goes from index to ID, and findParameter goes back by scanning the live parameters.
 * KeyTable reads all IDs in its constructor and find then answers from those copies. The table
 * does not own the parameters it points to, so describes has to confirm that it still matches the
 * processor before a pointer from find is used.
 */
#include "Audio/PluginParameterKeyResolver.h"

std::optional<juce::String> PluginParameterKeyResolver::resolveKey (juce::AudioProcessor& processor, int index)
{
    const auto& parameters = processor.getParameters();
    if (! juce::isPositiveAndBelow (index, parameters.size()))
        return std::nullopt;

    // A processor's list may also hold parameters of other types, which have no ID to offer.
    const auto* hosted = dynamic_cast<const HostedParameter*> (parameters.getUnchecked (index));
    if (hosted == nullptr)
        return std::nullopt;

    auto key = hosted->getParameterID();
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

bool PluginParameterKeyResolver::hasKey (const HostedParameter& parameter, const juce::String& key)
{
    // Parameters with a stored ID are compared without building a text.
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter))
        return withId->paramID == key;
    return parameter.getParameterID() == key;
}

PluginParameterKeyResolver::HostedParameter* PluginParameterKeyResolver::findParameter (juce::AudioProcessor& processor,
                                                                                        const juce::String& key)
{
    if (key.isEmpty())
        return nullptr;

    for (auto* parameter : processor.getParameters())
        if (auto* hosted = dynamic_cast<HostedParameter*> (parameter))
            if (hasKey (*hosted, key))
                return hosted;

    return nullptr;
}

//==============================================================================
PluginParameterKeyResolver::KeyTable::KeyTable (juce::AudioProcessor& processorToRead) : processor (&processorToRead)
{
    const auto& all = processorToRead.getParameters();
    // The three lists run in parallel: one index means the same parameter in each. That is why a
    // parameter that is not hosted still adds a null and an empty key instead of being skipped.
    parameters.reserve ((size_t) all.size());
    hostedParameters.reserve ((size_t) all.size());
    keys.reserve ((size_t) all.size());

    for (auto* parameter : all)
    {
        auto* hosted = dynamic_cast<HostedParameter*> (parameter);
        parameters.push_back (parameter);
        hostedParameters.push_back (hosted);
        keys.push_back (hosted != nullptr ? hosted->getParameterID() : juce::String());
    }
}

bool PluginParameterKeyResolver::KeyTable::describes (const juce::AudioProcessor& candidate) const noexcept
{
    // Only addresses are compared, so the stored processor pointer is never followed, even if that
    // processor is gone.
    if (&candidate != processor)
        return false;

    const auto& current = candidate.getParameters();
    if ((size_t) current.size() != parameters.size())
        return false;

    // An equal count is not enough: a plug-in that rebuilt its list could have as many parameters
    // but new objects, leaving the stored pointers dangling.
    for (int i = 0; i < current.size(); ++i)
        if (current.getUnchecked (i) != parameters[(size_t) i])
            return false;

    return true;
}

PluginParameterKeyResolver::HostedParameter*
PluginParameterKeyResolver::KeyTable::find (const juce::String& key) const noexcept
{
    if (key.isEmpty())
        return nullptr;

    // With duplicate IDs the lowest index wins, as in findParameter, so both lookups reach the
    // same parameter.
    for (size_t i = 0; i < keys.size(); ++i)
        if (hostedParameters[i] != nullptr && keys[i] == key)
            return hostedParameters[i];

    return nullptr;
}
