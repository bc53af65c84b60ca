#pragma once

#include <juce_core/juce_core.h>

class AudioRepository;

/** Turns the project audio repository into the audio bucket's JSON value and back. */
class AudioBucketRepository
{
public:
    virtual ~AudioBucketRepository() = default;
    virtual juce::var serialize (const AudioRepository& repository, juce::String* error = nullptr) const = 0;
    virtual bool deserialize (const juce::var& value, AudioRepository& repository, juce::String* error = nullptr) const = 0;
};
