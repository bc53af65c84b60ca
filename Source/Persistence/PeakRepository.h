/*
 * Interface through which a project sets its peak folders and has peak files brought into them,
 * without knowing the class that does it.
 */
#pragma once

#include <juce_core/juce_core.h>

/** Where the project keeps peak files; see PeakPersistenceRepository. */
class PeakRepository
{
public:
    /* Virtual, so deleting through this type also runs the derived destructor. */
    virtual ~PeakRepository() = default;
    virtual bool setDerivedRootDirectories (const juce::File& portableRoot, const juce::File& localRoot,
                                            juce::String* error = nullptr) = 0;
    virtual void registerProjectAudio (const juce::String& audioFileId, const juce::File& file) = 0;
    virtual void ensureProjectPeakFromExternalCache (const juce::String& audioFileId, const juce::File& audioFile) = 0;
    virtual void clearProjectAudioMappings() = 0;
};
