#include "Audio/PluginRuntimeFactory.h"

#include "Audio/PluginCatalog.h"
#include "Audio/PluginInsertChannels.h"
#include "Audio/PluginOutputCapture.h"
#include "Audio/PluginProcessorDisposal.h"
#include "Audio/PluginSearchLocations.h"
#include "Audio/PluginStateTransfer.h"
#include "Debug/DiagnosticLog.h"

#include <array>
#include <optional>

namespace
{
/** Input bus 0 and output bus 0 take the insert's formats; every other bus is switched off. */
juce::AudioProcessor::BusesLayout makeInsertLayout (const juce::AudioPluginInstance& processor,
                                                    const TrackPluginInstance& instance)
{
    auto layout = processor.getBusesLayout();

    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = i == 0
                                                 ? PluginRuntimeFactory::GetAudioChannelSet (instance.getInputFormat())
                                                 : juce::AudioChannelSet::disabled();

    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) =
            i == 0 ? PluginRuntimeFactory::GetAudioChannelSet (instance.getOutputFormat())
                   : juce::AudioChannelSet::disabled();

    return layout;
}
} // namespace

PluginRuntimeFactory::PluginRuntimeFactory()
{
    formatManager.addFormat (new juce::VST3PluginFormat());
}

juce::AudioPluginFormat* PluginRuntimeFactory::findFormat (PluginFileFormat format) const
{
    const auto name = PluginCatalog::getJuceFormatName (format);
    if (name.isEmpty())
        return nullptr;

    for (int i = 0; i < formatManager.getNumFormats(); ++i)
        if (auto* candidate = formatManager.getFormat (i); candidate->getName().containsIgnoreCase (name))
            return candidate;

    return nullptr;
}

PluginCreationResult PluginRuntimeFactory::createProcessor (const TrackPluginInstance& instance, double sampleRate,
                                                            int blockSize) const
{
    const auto& entry = instance.getEntry();

    auto* format = findFormat (entry.format);
    if (format == nullptr)
        return PluginCreationResult::failure ("No matching JUCE plugin format found");

    // The path comes from project or template files: never load native code from
    // anywhere but the plug-in folders. The library is loaded here from the file that was
    // checked, and the host, given the same path, finds it already loaded.
    const auto bundle = PluginSearchLocations::canonicalise (entry.path);
    const auto library = PluginSearchLocations::loadPluginLibrary (bundle);
    if (library == platform::LibraryLoad::refused)
        return PluginCreationResult::failure (PluginSearchLocations::outsideLocationsMessage);

    // A plug-in may talk on standard error while it is made, synchronised and prepared.
    std::optional<PluginOutputCapture> pluginOutput;
    pluginOutput.emplace ("[PluginRuntime] output of " + entry.name + ": ");

    juce::OwnedArray<juce::PluginDescription> descriptions;
    if (library == platform::LibraryLoad::loaded)
        format->findAllTypesForFile (descriptions, bundle);
    if (descriptions.isEmpty())
        return PluginCreationResult::failure ("Unable to resolve plugin description");

    // A library the host had loaded under this path before is what it uses: it is never
    // instantiated unless it lies inside a search location.
    if (! PluginSearchLocations::isLoadedPluginInside (bundle))
        return PluginCreationResult::failure (PluginSearchLocations::outsideLocationsMessage);

    juce::String error;
    PluginProcessorHandle processor =
        format->createInstanceFromDescription (*descriptions.getFirst(), sampleRate, blockSize, error);
    if (processor == nullptr)
        return PluginCreationResult::failure ("Unable to create plugin instance: " + error);

    if (processor->getBusCount (true) > 0 && processor->getBusCount (false) > 0)
    {
        const auto layout = makeInsertLayout (*processor, instance);
        if (processor->checkBusesLayoutSupported (layout))
            processor->setBusesLayout (layout);

        // A plug-in that kept a layout narrower than the track would drop channels.
        if (! PluginInsertChannels::supportsTrackChannels (*processor, getChannelCount (instance.getInputFormat())))
        {
            PluginProcessorDisposal::dispose (std::move (processor));
            return PluginCreationResult::failure (PluginInsertChannels::makeUnsupportedFormatMessage (
                entry.name, ChannelsFormatToToken (instance.getInputFormat())));
        }
    }

    // The insert's settings go back before the plug-in is prepared, let alone played.
    auto stateProblem = PluginStateProblem::none;
    if (const auto& state = instance.getState())
    {
        stateProblem = pluginStateTransfer::restore (*processor, *state);
        if (stateProblem == PluginStateProblem::refused)
        {
            // A plug-in that refused may have taken part of the state: made afresh, it runs
            // at its defaults.
            PluginProcessorDisposal::dispose (std::move (processor));
            pluginOutput.reset();
            auto withoutState = instance;
            withoutState.setState (nullptr);
            auto fresh = createProcessor (withoutState, sampleRate, blockSize);
            fresh.stateProblem = stateProblem;
            return fresh;
        }
    }

    processor->prepareToPlay (sampleRate, blockSize);
    pluginOutput.reset();

    debug::writeDiagnostic ("[PluginLatency] name=" + entry.name + " instanceId=" + instance.getInstanceId() +
                              " latencySamples=" + juce::String (processor->getLatencySamples()));

    auto result = PluginCreationResult::success (std::move (processor));
    result.stateProblem = stateProblem;
    return result;
}

const juce::AudioChannelSet& PluginRuntimeFactory::GetAudioChannelSet (ChannelsFormat format)
{
    static const std::array<juce::AudioChannelSet, 8> sets {
        juce::AudioChannelSet::mono(),          juce::AudioChannelSet::stereo(),
        juce::AudioChannelSet::createLCR(),     juce::AudioChannelSet::quadraphonic(),
        juce::AudioChannelSet::create5point0(), juce::AudioChannelSet::create5point1(),
        juce::AudioChannelSet::create7point0(), juce::AudioChannelSet::create7point1(),
    };

    const auto index = static_cast<size_t> (format);
    return index < sets.size() ? sets[index] : sets[0];
}
