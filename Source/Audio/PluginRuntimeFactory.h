#pragma once

#include "Audio/PluginCreationResult.h"
#include "Model/ChannelsFormat.h"
#include "Model/PluginCatalogEntry.h"
#include "Model/TrackPluginInstance.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Turns a track insert into a prepared plug-in processor, through a format manager that
    hosts the VST3 format only.

    Only plug-ins inside the VST3 search locations (PluginSearchLocations) are loaded: an
    insert's path comes from project and template files, and loading it runs its native
    code. Failures are returned with a fixed text, never thrown:
    - "No matching JUCE plugin format found": the insert's format is not hosted;
    - "Plugin path is outside the VST3 search locations": the path, with links and ".."
      resolved, is not inside a search location, or its library could not be loaded from
      the file that was checked (PluginSearchLocations::loadPluginLibrary);
    - "Unable to resolve plugin description": the bundle holds no loadable library, or the
      format finds no plug-in at the path;
    - "Unable to create plugin instance: " followed by the framework's error text;
    - "Plug-in does not support this track's channel format: " + name + " (" + format
      token + ")": the plug-in keeps fewer inputs or outputs than the insert's input
      format has channels (PluginInsertChannels), so the track would lose channels.

    Message thread only.
*/
class PluginRuntimeFactory
{
public:
    PluginRuntimeFactory();

    //==============================================================================
    /** The first hosted format whose name contains the format's framework name, ignoring
        case; null for a format that is not hosted. */
    juce::AudioPluginFormat* findFormat (PluginFileFormat format) const;

    /** Creates the insert's plug-in and prepares it with the rate and block size. When the
        plug-in has at least one input and one output bus, input bus 0 is set to the insert's
        input format, output bus 0 to its output format and every other bus is disabled,
        but only when the plug-in reports that layout supported; otherwise it keeps its own,
        which must not be narrower than the input format (see above).
        The insert's settings (TrackPluginInstance::getState), when it has any, are given
        back before the plug-in is prepared (pluginStateTransfer::restore). Settings it
        cannot take leave it at its defaults, with the reason in the result's stateProblem:
        a plug-in that refused them is made afresh.
        Logs "[PluginLatency] name=... instanceId=... latencySamples=..." on success. */
    PluginCreationResult createProcessor (const TrackPluginInstance& instance, double sampleRate, int blockSize) const;

    /** The framework channel set of a format (Mono mono, Stereo stereo, LCR, quadraphonic,
        5.0, 5.1, 7.0, 7.1); mono for any other value. The sets are built once and shared. */
    static const juce::AudioChannelSet& GetAudioChannelSet (ChannelsFormat format);

private:
    //==============================================================================
    juce::AudioPluginFormatManager formatManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginRuntimeFactory)
};
