#pragma once

#include <juce_core/juce_core.h>

// Keys of the parameters every track carries itself. Constants initialised before or at
// first use and never changed; any thread.

/** The keys of the native track parameters. A send's level is the sending track's
    parameter "native.send." + destination track id + ".volume". */
struct NativeParameterKeys
{
    static inline const juce::String volume {"native.volume"}; ///< track volume, dB
    static inline const juce::String pan {"native.pan"};       ///< pan, -1 to 1
    static inline const juce::String width {"native.width"};   ///< stereo width, 0 to 1
    static inline const juce::String mute {"native.mute"};     ///< has a lane; the audio path follows the mute state

    /** The key of the send level towards the destination track. */
    static juce::String sendVolume (const juce::String& destinationTrackId);

    /** True for keys that start with "native.send." and end with ".volume". */
    static bool isSendVolume (const juce::String& key);
};
