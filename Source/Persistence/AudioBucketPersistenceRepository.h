#pragma once

#include "Persistence/AudioBucketRepository.h"

/** The audio bucket "audio.bmjson": {"schemaVersion": 1, "records": [...]}, one object per
    audio record in the repository's order. Stateless; message thread only (it works on the
    repository it is given).
*/
class AudioBucketPersistenceRepository : public AudioBucketRepository
{
public:
    static constexpr int schemaVersion = 1;

    /** Never fails. */
    juce::var serialize (const AudioRepository& repository, juce::String* error = nullptr) const override;

    /** Replaces the repository's records by the bucket's, or fails ("Audio bucket root must
        be an object", "Unsupported audio bucket schemaVersion", "Audio bucket records must
        be an array") leaving it untouched.
        Records without an id or key, and records whose id is not a well-formed stored id
        (it would name a peak file), are dropped; the latter are logged. */
    bool deserialize (const juce::var& value, AudioRepository& repository, juce::String* error = nullptr) const override;
};
