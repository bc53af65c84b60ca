#pragma once

#include "Audio/ParameterOnlyProcessor.h"
#include "Automation/ParameterId.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class Edit;

/** The plain-value parameter tree of the native track parameters (volume, pan, width,
    mute and one level per send): one juce::AudioParameterFloat per parameter of every
    track, with the parameter's ParameterId text as its id. The atomic raw values are the
    fallback levels of the channel strips and follow the last value of each automation
    curve during playback.

    Every graph build registers a new tree, so every native parameter starts at its
    definition's default; raw-value pointers of an earlier tree must not outlive it.

    Threads: registration on the message thread; the lookups and setters on the message
    thread; the render thread reads and writes only through the raw-value pointers, which
    are atomics.
*/
class ValueTreeManager
{
public:
    /** A processor that exists only to own the parameters: it processes nothing, has no
        editor, no MIDI, one unnamed program and no state, and accepts every layout. */
    class ParameterHost : public ParameterOnlyProcessor
    {
    public:
        ParameterHost() = default;

        const juce::String getName() const override { return "ValueTreeManagerHost"; }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterHost)
    };

    /** No tree until the first registration. */
    ValueTreeManager();
    ~ValueTreeManager();

    //==============================================================================
    /** Builds a new tree of type "BM_Parameters" from the parameter store's definitions of
        every track of the edit, in the edit's track order, each id once (a repeated id is
        skipped), each parameter at its definition's default; the previous tree and its
        raw values are destroyed. Message thread, while no node reads the previous tree.

        Only the edit is needed: the parameters come from its tracks and its parameter
        store. */
    void registerNativeParametersForAudioGraph (const Edit& edit);

    /** The atomic plain value of the track's parameter, or null when there is no tree or no
        such parameter. The pointer lives as long as the current tree. */
    std::atomic<float>* getRawParameterValue (const juce::String& trackId, const juce::String& key) const;
    std::atomic<float>* getRawParameterValue (const ParameterId& id) const;

    /** The parameter's plain value (its normalised value through its range); 0 when there
        is no tree or no such parameter. */
    float getParameterValue (const ParameterId& id) const;

    /** Sets the parameter to the plain value (through its range, notifying the host);
        nothing when there is no tree or no such parameter. */
    void setParameterValue (const ParameterId& id, float plainValue);

    /** The current tree, or null before the first registration. */
    juce::AudioProcessorValueTreeState* getState() const noexcept { return state.get(); }

private:
    //==============================================================================
    juce::RangedAudioParameter* findParameter (const ParameterId& id) const;

    // A tree stays attached to its host for life (the host keeps its parameters), so each
    // registration makes a fresh host; the tree goes before its host.
    std::unique_ptr<ParameterHost> host;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeManager)
};
