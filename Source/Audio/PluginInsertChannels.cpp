/*
 * Runs a plug-in on a track's audio even when the two have different channel counts. The static
 * checks decide whether the plug-in may run at all and whether it can work directly on the track's
 * buffer. process applies them to each block; when the buffer cannot be used directly, it copies
 * the audio piece by piece into a scratch, runs the plug-in there and copies or averages the
 * outputs back. prepare must come first for any plug-in that needs the scratch, because process
 * only reuses that memory and never grows it.
 */
#include "Audio/PluginInsertChannels.h"

#include "Debug/PluginCallScope.h"
#include "Model/ChannelsFormat.h"

#include <algorithm>

bool PluginInsertChannels::supportsTrackChannels (const juce::AudioProcessor& processor, int trackChannels)
{
    // A plug-in with no bus on one side, such as an instrument without an audio input, passes at
    // any track width: its channel totals are not compared.
    if (processor.getBusCount (true) == 0 || processor.getBusCount (false) == 0)
        return true;

    return fitsTrackChannels (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels(),
                              trackChannels);
}

bool PluginInsertChannels::layoutSupportsTrackChannels (int pluginInputs, int pluginOutputs, int trackChannels)
{
    // A scan lists a plug-in without buses on one side as no channels there.
    if (pluginInputs <= 0 || pluginOutputs <= 0)
        return true;

    return fitsTrackChannels (pluginInputs, pluginOutputs, trackChannels);
}

bool PluginInsertChannels::fitsTrackChannels (int pluginInputs, int pluginOutputs, int trackChannels)
{
    // A stereo track (2) fits a plug-in with 2 inputs and 6 outputs, but not one with 1 input and
    // 2 outputs, because 1 is below 2.
    return pluginInputs >= trackChannels && pluginOutputs >= trackChannels;
}

int PluginInsertChannels::getBufferChannels (const juce::AudioProcessor& processor, int trackChannels)
{
    // A stereo track with a plug-in of 2 inputs and 6 outputs gives 6; with no inputs and 1 output
    // it gives 2, the track's own width.
    return std::max ({trackChannels, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()});
}

juce::String PluginInsertChannels::makeUnsupportedFormatMessage (const juce::String& pluginName,
                                                                 const juce::String& format)
{
    return "Plug-in does not support this track's channel format: " + pluginName + " (" + format + ")";
}

juce::String PluginInsertChannels::whyNotSupported (const juce::AudioProcessor& processor, int trackChannels)
{
    if (supportsTrackChannels (processor, trackChannels))
        return {};
    // The count is raised to at least 1 before the cast, which would turn a negative number into a
    // huge unsigned one.
    const auto format = formatForChannelCount ((uint32_t) std::max (1, trackChannels));
    return makeUnsupportedFormatMessage (processor.getName(), ChannelsFormatToToken (format));
}

bool PluginInsertChannels::runsInPlace (const juce::AudioProcessor& processor, int trackChannels)
{
    // Inputs must match exactly, while outputs may be fewer. A plug-in with 1 input and 2 outputs
    // cannot run in place on a mono track: it would write a second channel that the buffer lacks.
    return processor.getTotalNumInputChannels() == trackChannels &&
           processor.getTotalNumOutputChannels() <= trackChannels;
}

//==============================================================================
void PluginInsertChannels::prepare (int numChannels, int maxSamples)
{
    numChannels = std::max (0, numChannels);
    // At least one sample is kept because process steps through the block by this length, and a
    // step of 0 would never reach the end.
    scratch.setSize (numChannels, std::max (1, maxSamples), false, true, false);
    // One slot per scratch channel, so the single channel check in process bounds this list as
    // well.
    channelPointers.assign ((size_t) numChannels, nullptr);
}

PluginInsertChannels::Outcome PluginInsertChannels::process (juce::AudioProcessor& processor,
                                                             juce::AudioBuffer<float>& trackBuffer,
                                                             juce::MidiBuffer& midi)
{
    // Render path: no allocation, no lock.
    const int trackChannels = trackBuffer.getNumChannels();
    const int inputs = processor.getTotalNumInputChannels();
    const int outputs = processor.getTotalNumOutputChannels();

    // Run, it would process some channels and pass (or silence) the others.
    if (! supportsTrackChannels (processor, trackChannels))
        return Outcome::tooWide;

    const int channels = std::max ({trackChannels, inputs, outputs});
    if (runsInPlace (processor, trackChannels))
    {
        const Debug::PluginCallScope pluginCall;
        processor.processBlock (trackBuffer, midi);
        return Outcome::processed;
    }

    // Plug-ins that run in place have already returned, so they work without prepare. The test
    // stands before any copying, which keeps the block unchanged on refusal.
    if (channels > scratch.getNumChannels())
        return Outcome::notPrepared;

    const int numSamples = trackBuffer.getNumSamples();
    const int chunkLength = scratch.getNumSamples();

    // A block of 1000 samples with a scratch of 512 runs as 512 and then 488, so one block can
    // mean several calls to the plug-in.
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int length = std::min (chunkLength, numSamples - start);

        for (int channel = 0; channel < channels; ++channel)
        {
            // Each chunk starts again at the beginning of the scratch; only the position in the
            // track buffer moves on with start.
            channelPointers[(size_t) channel] = scratch.getWritePointer (channel);

            if (channel < trackChannels)
                juce::FloatVectorOperations::copy (channelPointers[(size_t) channel],
                                                   trackBuffer.getReadPointer (channel, start), length);
            else if (trackChannels == 1) // a mono track feeds every input of the plug-in
                juce::FloatVectorOperations::copy (channelPointers[(size_t) channel], trackBuffer.getReadPointer (0, start),
                                                   length);
            else
                juce::FloatVectorOperations::clear (channelPointers[(size_t) channel], length);
        }

        // At most 32 channels: the view keeps the pointers in its own fixed space.
        view.setDataToReferTo (channelPointers.data(), channels, length);
        {
            const Debug::PluginCallScope pluginCall;
            processor.processBlock (view, midi);
        }

        // The outputs test prevents a division by zero. A plug-in without outputs takes the other
        // branch, where nothing is copied and the mono track keeps its audio.
        if (trackChannels == 1 && outputs > 0)
        {
            // The mean of the plug-in's outputs, summed in channel order.
            auto* mono = trackBuffer.getWritePointer (0, start);
            for (int i = 0; i < length; ++i)
            {
                // Two outputs of 0.2 and 0.6 sum to 0.8 and give 0.4, so identical outputs come
                // back at their own level, not doubled.
                float sum = 0.0f;
                for (int channel = 0; channel < outputs; ++channel)
                    sum += channelPointers[(size_t) channel][i];
                mono[i] = sum / (float) outputs;
            }
        }
        else
        {
            // Plug-in outputs past the track's width are dropped: 6 outputs on a stereo track
            // return channels 0 and 1. Track channels past the last output keep their audio.
            for (int channel = 0; channel < std::min (trackChannels, outputs); ++channel)
                trackBuffer.copyFrom (channel, start, channelPointers[(size_t) channel], length);
        }
    }
    return Outcome::processed;
}
