#pragma once

#include "Persistence/AudioFileResolver.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

class Edit;

/** Turns an edit's structure into the session core bucket's JSON value and back. */
class SessionCoreRepository
{
public:
    /** Resolves a stored project audio id to an audio file. */
    using AudioIdResolver = std::function<ResolveAudioFileResult (const juce::String& audioFileId)>;

    virtual ~SessionCoreRepository() = default;
    virtual juce::var serialize (const Edit& edit, juce::String* error = nullptr) const = 0;
    virtual bool deserialize (const juce::var& value, const AudioIdResolver& resolver, std::shared_ptr<Edit>& edit,
                              juce::String* error = nullptr) const = 0;
};
