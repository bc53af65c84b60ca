#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

/** Maps between a hosted plug-in parameter and its stable key: the plug-in's own parameter
    ID, which survives plug-in versions where parameter indices may not.

    resolveKey and findParameter ask the plug-in for parameter IDs, which for hosted VST3
    parameters builds a new text on every call: use them on the message thread. KeyTable
    reads the IDs once so that the render thread can find parameters by key without
    allocating.
*/
class PluginParameterKeyResolver
{
public:
    using HostedParameter = juce::HostedAudioProcessorParameter;

    /** The parameter ID of the processor's parameter at the index; empty when the index is
        out of range, the parameter is not a hosted parameter or its ID is empty. */
    static std::optional<juce::String> resolveKey (juce::AudioProcessor& processor, int index);

    /** The first hosted parameter, in the processor's parameter order, whose parameter ID
        equals the key; null for an empty key or when there is none. */
    static HostedParameter* findParameter (juce::AudioProcessor& processor, const juce::String& key);

    //==============================================================================
    /** The parameter IDs of one processor, read once. */
    class KeyTable
    {
    public:
        /** Reads the ID of every parameter of the processor. Message thread. */
        explicit KeyTable (juce::AudioProcessor& processor);

        /** True when the processor is the one read and still has exactly the parameter
            objects read. Any thread; no allocation. */
        bool describes (const juce::AudioProcessor& processor) const noexcept;

        /** findParameter on the IDs read: the first hosted parameter with that key, null
            for an empty key or when there is none. Any thread; no allocation. */
        HostedParameter* find (const juce::String& key) const noexcept;

        const juce::AudioProcessor* getProcessor() const noexcept { return processor; }

    private:
        const juce::AudioProcessor* processor = nullptr;
        std::vector<const juce::AudioProcessorParameter*> parameters; ///< in processor order
        std::vector<HostedParameter*> hostedParameters;               ///< null where not hosted
        std::vector<juce::String> keys;                               ///< empty where not hosted
    };

    PluginParameterKeyResolver() = delete;

private:
    /** The hosted parameter's ID; compared in place where the parameter keeps it. */
    static bool hasKey (const HostedParameter& parameter, const juce::String& key);
};
