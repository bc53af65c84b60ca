#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

// The device settings: an in-memory "DEVICE_SETTINGS" tree filled with defaults on
// construction. Nothing stores it on disk, so every run starts from the defaults.
// Every property is written without undo. Message thread only.

class DeviceSettings
{
public:
    enum class VideoQuality : int32_t
    {
        Low = 0,    ///< "low"
        Medium = 1, ///< "medium"
        High = 2    ///< "high"
    };

    /** Builds the tree with its defaults. */
    DeviceSettings();
    ~DeviceSettings();

    /** The root "DEVICE_SETTINGS" tree. */
    juce::ValueTree getState() const { return root; }

    //==============================================================================
    /** Stored unchanged; empty by default. */
    juce::String getHardwareAudioInterface() const;
    void setHardwareAudioInterface (const juce::String& name);

    int getBufferSize() const;
    void setBufferSize (int samples);

    /** Stored unchanged; empty by default. */
    juce::String getAudioOutput() const;
    void setAudioOutput (const juce::String& name);

    /** In MB. */
    int getDiskCacheSize() const;
    void setDiskCacheSize (int megabytes);

    //==============================================================================
    /** "low" reads Low, "high" High, any other text Medium. */
    VideoQuality getVideoQuality() const;
    /** A value outside 0..2 writes an empty text. */
    void setVideoQuality (VideoQuality quality);

    //==============================================================================
    bool getAutoBackup() const;
    void setAutoBackup (bool shouldBackUp);

    int getAutoBackupIntervalMinutes() const;
    void setAutoBackupIntervalMinutes (int minutes);

    int getAutoBackupKeepCount() const;
    void setAutoBackupKeepCount (int count);

    int getLevelsOfUndo() const;
    void setLevelsOfUndo (int levels);

private:
    //==============================================================================
    juce::ValueTree root;
    juce::ValueTree audioEngine;
    juce::ValueTree video;
    juce::ValueTree sessionHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSettings)
};
