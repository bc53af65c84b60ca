#pragma once

#include "Model/ChannelsFormat.h"
#include "Model/ProjectSettingsDto.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <functional>

/** The settings a project is created with (session format, sample rate, bit depth,
    start timecode, frame rate, project name), held in a "PROJECT_SETTINGS" tree that
    the edit state hangs first under its root.

    Every write is without undo and notifies the tree's listeners. The settings stay
    what the project was created with: rewriting them changes this tree and nothing else.

    Message thread only. */
class ProjectSettings
{
public:
    enum class SampleRate : int32_t
    {
        Rate44100 = 0, ///< stored as 44100.0
        Rate48000 = 1  ///< stored as 48000.0
    };

    enum class BitDepth : int32_t
    {
        Bits16 = 0, ///< stored as 16
        Bits24 = 1, ///< stored as 24
        Bits32 = 2, ///< stored as 32
        Bits64 = 3  ///< stored as 64
    };

    enum class FrameRate : int32_t
    {
        Fps23976 = 0, ///< 23.976 in single precision (the double 23.97599983215332)
        Fps24 = 1,    ///< 24.0
        Fps25 = 2,    ///< 25.0
        Fps2997 = 3   ///< 29.97 in single precision (the double 29.969999313354492)
    };

    /** Called after setProjectName and applyDto; empty unless someone installs one. */
    std::function<void()> onChange;

    /** Builds the tree with Stereo, 48000, 24 bit, "00:00:00:00", 24 fps and
        "Brindlemoor Project". */
    ProjectSettings();
    ~ProjectSettings();

    //==============================================================================
    /** Writes the format's token; values outside 1..7 write "Mono". */
    void setSessionFormat (ChannelsFormat format);
    /** The stored format; Stereo when the token names no format. */
    ChannelsFormat getSessionFormat() const;

    /** 44100.0 for Rate44100, 48000.0 for any other value. */
    void setSampleRate (SampleRate rate);
    /** Rate44100 when the stored rate is 44100 or below (also when absent), else Rate48000. */
    SampleRate getSampleRate() const;

    /** 16, 24, 32 or 64; 24 for a value outside the enumeration. */
    void setBitDepth (BitDepth depth);
    /** Stored 16, 32 and 64 map back to their values; anything else reads Bits24. */
    BitDepth getBitDepth() const;

    /** Stores the text as given, not validated. */
    void setSessionStartTimecode (const juce::String& timecode);
    juce::String getSessionStartTimecode() const;

    /** The rate of the enumeration; 24.0 for a value outside it. */
    void setFrameRate (FrameRate rate);
    /** The stored rate, read in single precision: below 24 is Fps23976, below 25 Fps24,
        below 29 Fps25, otherwise Fps2997. */
    FrameRate getFrameRate() const;
    /** The rate in hertz: 44100 or 48000. */
    static double hertzOf (SampleRate rate);
    /** A rate in hertz as a user reads it: "44.1 kHz", "48 kHz", "22.05 kHz", "11.025 kHz". */
    static juce::String describeRate (double hertz);
    /** The depth in bits: 16, 24, 32 or 64 (24 for a value outside the enumeration). */
    static int bitsOf (BitDepth depth);
    /** The frames per second the rate stands for (the film rates in single precision). */
    static double framesPerSecond (FrameRate rate);
    /** The supported rate a number of frames per second snaps to: below 24 is Fps23976,
        below 25 Fps24, below 29 Fps25, otherwise Fps2997. */
    static FrameRate frameRateFor (float framesPerSecond);

    /** Stores the name, then calls onChange. */
    void setProjectName (const juce::String& name);
    juce::String getProjectName() const;

    /** Copies the new-project choices in, snapping each onto a supported value,
        then calls onChange. */
    void applyDto (const ProjectSettingsDto& dto);

    /** The "PROJECT_SETTINGS" tree, for the edit state to append under its root
        and for views to listen to. */
    juce::ValueTree& getRoot() noexcept { return root; }
    const juce::ValueTree& getRoot() const noexcept { return root; }

private:
    juce::ValueTree root;
    juce::ValueTree sessionConfig;
    juce::ValueTree projectInfo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectSettings)
};
