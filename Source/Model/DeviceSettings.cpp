/*
 * Keeps the device settings as properties of three child trees under one root, each with a typed
 * getter and setter. The constructor writes a default for each property, so the getters find a
 * value from the start. A juce::ValueTree is a handle to shared data, so the member trees and the
 * children of the root are the same nodes, and a write through a setter shows at once in the tree
 * that getState returns. Numbers are stored without a range check.
 */
#include "Model/DeviceSettings.h"

namespace
{
namespace ids
{
    // A getter and its setter must use the same identifier, and whoever reads the tree from
    // getState finds the nodes and properties by these texts.
    const juce::Identifier deviceSettings ("DEVICE_SETTINGS");
    const juce::Identifier audioEngine ("AUDIO_ENGINE");
    const juce::Identifier video ("VIDEO");
    const juce::Identifier sessionHistory ("SESSION_HISTORY");

    const juce::Identifier hardwareAudioInterface ("hardwareAudioInterface");
    const juce::Identifier bufferSize ("bufferSize");
    const juce::Identifier audioOutput ("audioOutput");
    const juce::Identifier diskCacheSize ("diskCacheSize");
    const juce::Identifier videoQuality ("videoQuality");
    const juce::Identifier autoBackup ("autoBackup");
    const juce::Identifier autoBackupInterval ("autoBackupInterval");
    const juce::Identifier autoBackupKeepCount ("autoBackupKeepCount");
    const juce::Identifier levelsOfUndo ("levelsOfUndo");
} // namespace ids
} // namespace

DeviceSettings::DeviceSettings()
    : root (ids::deviceSettings), audioEngine (ids::audioEngine), video (ids::video),
      sessionHistory (ids::sessionHistory)
{
    audioEngine.setProperty (ids::hardwareAudioInterface, juce::String(), nullptr);
    audioEngine.setProperty (ids::bufferSize, 512, nullptr);
    audioEngine.setProperty (ids::audioOutput, juce::String(), nullptr);
    audioEngine.setProperty (ids::diskCacheSize, 3000, nullptr);

    // Has to be a text that getVideoQuality maps to the wanted level; this one is also what an
    // unknown text reads as.
    video.setProperty (ids::videoQuality, "medium", nullptr);

    // The defaults stand for a backup every 5 minutes, 10 backups kept and 64 undo levels. This
    // class only holds the numbers; acting on them is left to its readers.
    sessionHistory.setProperty (ids::autoBackup, true, nullptr);
    sessionHistory.setProperty (ids::autoBackupInterval, 5, nullptr);
    sessionHistory.setProperty (ids::autoBackupKeepCount, 10, nullptr);
    sessionHistory.setProperty (ids::levelsOfUndo, 64, nullptr);

    // Appending shares the node instead of copying it, so the three members stay live handles into
    // the root.
    root.appendChild (audioEngine, nullptr);
    root.appendChild (video, nullptr);
    root.appendChild (sessionHistory, nullptr);
}

DeviceSettings::~DeviceSettings() = default;

//==============================================================================
juce::String DeviceSettings::getHardwareAudioInterface() const
{
    return audioEngine.getProperty (ids::hardwareAudioInterface).toString();
}

void DeviceSettings::setHardwareAudioInterface (const juce::String& name)
{
    // Writing the name already stored tells no listener, as juce::ValueTree reports a property
    // only when its value changes.
    audioEngine.setProperty (ids::hardwareAudioInterface, name, nullptr);
}

int DeviceSettings::getBufferSize() const
{
    // The property is a juce::var, so the cast converts: were it removed through the shared tree,
    // this would read 0 and not the default.
    return (int) audioEngine.getProperty (ids::bufferSize);
}

void DeviceSettings::setBufferSize (int samples)
{
    audioEngine.setProperty (ids::bufferSize, samples, nullptr);
}

juce::String DeviceSettings::getAudioOutput() const
{
    return audioEngine.getProperty (ids::audioOutput).toString();
}

void DeviceSettings::setAudioOutput (const juce::String& name)
{
    audioEngine.setProperty (ids::audioOutput, name, nullptr);
}

int DeviceSettings::getDiskCacheSize() const
{
    return (int) audioEngine.getProperty (ids::diskCacheSize);
}

void DeviceSettings::setDiskCacheSize (int megabytes)
{
    audioEngine.setProperty (ids::diskCacheSize, megabytes, nullptr);
}

//==============================================================================
DeviceSettings::VideoQuality DeviceSettings::getVideoQuality() const
{
    // The match is exact and case-sensitive: "High" or a missing property falls through to Medium.
    const auto text = video.getProperty (ids::videoQuality).toString();
    if (text == "low")
        return VideoQuality::Low;
    if (text == "high")
        return VideoQuality::High;
    return VideoQuality::Medium;
}

void DeviceSettings::setVideoQuality (VideoQuality quality)
{
    // Stays empty when no case matches, which getVideoQuality then reads back as Medium.
    juce::String text;
    switch (quality)
    {
        case VideoQuality::Low:
            text = "low";
            break;
        case VideoQuality::Medium:
            text = "medium";
            break;
        case VideoQuality::High:
            text = "high";
            break;
    }
    video.setProperty (ids::videoQuality, text, nullptr);
}

//==============================================================================
bool DeviceSettings::getAutoBackup() const
{
    // A missing property would read as false here, although the constructor's default is true.
    return (bool) sessionHistory.getProperty (ids::autoBackup);
}

void DeviceSettings::setAutoBackup (bool shouldBackUp)
{
    sessionHistory.setProperty (ids::autoBackup, shouldBackUp, nullptr);
}

int DeviceSettings::getAutoBackupIntervalMinutes() const
{
    return (int) sessionHistory.getProperty (ids::autoBackupInterval);
}

void DeviceSettings::setAutoBackupIntervalMinutes (int minutes)
{
    sessionHistory.setProperty (ids::autoBackupInterval, minutes, nullptr);
}

int DeviceSettings::getAutoBackupKeepCount() const
{
    return (int) sessionHistory.getProperty (ids::autoBackupKeepCount);
}

void DeviceSettings::setAutoBackupKeepCount (int count)
{
    sessionHistory.setProperty (ids::autoBackupKeepCount, count, nullptr);
}

int DeviceSettings::getLevelsOfUndo() const
{
    return (int) sessionHistory.getProperty (ids::levelsOfUndo);
}

void DeviceSettings::setLevelsOfUndo (int levels)
{
    sessionHistory.setProperty (ids::levelsOfUndo, levels, nullptr);
}
