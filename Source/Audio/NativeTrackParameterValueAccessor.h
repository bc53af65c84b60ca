#pragma once

#include "Audio/IParameterValueAccessor.h"

#include <juce_core/juce_core.h>

#include <optional>

class AudioEngine;
class ValueTreeManager;

/** Reads and writes the native track parameters (volume, pan, width, mute, send levels)
    in the engine's current graph, through its native parameter tree, in plain units.

    The graph manager makes a new tree at every full rebuild, so the tree is looked up on
    every call and never kept.

    Message thread only.
*/
class NativeTrackParameterValueAccessor final : public IParameterValueAccessor
{
public:
    /** The engine must outlive the accessor. */
    explicit NativeTrackParameterValueAccessor (AudioEngine& engine);

    /** The parameter's plain value; empty when the engine has no graph or the graph no
        parameter tree; 0 for a parameter the tree does not hold. */
    std::optional<float> getValue (const ParameterId& id) const override;

    /** Sets the parameter's plain value (through its range, notifying the host); false when
        the engine has no graph, the graph no parameter tree, or the tree no such
        parameter. */
    bool setValue (const ParameterId& id, float plainValue) override;

private:
    //==============================================================================
    ValueTreeManager* findValueTreeManager() const;

    AudioEngine& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeTrackParameterValueAccessor)
};
