#pragma once

#include "Persistence/SessionCoreRepository.h"

/** The session core bucket "session_core.bmjson" (schema 3): tracks with their clips,
    crossfades, inserts (with the settings their records hold, pluginStateRecord) and sends,
    aux bus families, the hierarchy, the project settings, the registered plug-in parameters
    and the working directory. Stateless.

    Message thread only (it reads and builds edits). Writing and reading cost O(N) in the
    clips, except the clip list of a track, which is sorted once per track.
*/
class SessionCorePersistenceRepository : public SessionCoreRepository
{
public:
    static constexpr int schemaVersion = 3;

    /** The whole value. A clip without an audio-file id is left out and the first such clip
        sets "Clip missing AudioFileId"; a hierarchy that does not list every track exactly
        once writes no tracks and sets "Hierarchy does not account for every track"; an
        insert's settings larger than a reader takes are left out and set "Plug-in settings
        are larger than ..." (trackRecords::appendInsertsAndSends). Any error text means the
        value must not be saved. */
    juce::var serialize (const Edit& edit, juce::String* error = nullptr) const override;

    /** Builds a new edit and hands it over on success; the edit given stays untouched on
        failure ("SessionCore bucket root must be an object", "Unsupported session_core
        bucket schemaVersion", "Failed to attach imported track to edit"). A list or object
        member in another shape fails with its name ("SessionCore bucket tracks must be an
        array", "Track clips must be an array: <track id>"), and so does a clip whose
        position, end or file start lies beyond 2^53 samples ("Clip position or length is
        beyond 2^53 samples: <clip id>"): either would otherwise be dropped, and lost at the
        next save. Clips whose audio does not resolve load unresolved with one log line
        each. Values that cannot be used are skipped and logged: a clip with an empty or
        inverted range or a negative file start; a repeated clip id gets a fresh id. An
        insert's settings that cannot be used leave the insert without them, the reason noted
        on it (pluginStateRecord::read). */
    bool deserialize (const juce::var& value, const AudioIdResolver& resolver, std::shared_ptr<Edit>& edit,
                      juce::String* error = nullptr) const override;
};
