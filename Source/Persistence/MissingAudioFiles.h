#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The audio files that a project's clips refer to and that could not be opened when it was
    loaded: those not on disk where the project expects them, and those that are there but
    cannot be read; the clips whose audio id names no file at all (the project has no
    record of the id, or one without a path); and the video files of its mounted videos that
    are not on disk. Their clips stay in the project, silent, with their references intact,
    and its videos stay mounted with their shots, without picture. One message tells of all
    of them.

    Bounded whatever the project's size: every file is counted, and the first few of each
    kind (in the order the project first uses them) are kept by path. The loader notes each
    file once, however many clips or videos use it; a clip without a file is only counted.

    A plain value; message thread, like the session that keeps it.
*/
class MissingAudioFiles
{
public:
    /** How many files of each kind are kept by path: as many as a message names. */
    static constexpr size_t namedFiles = 3;

    /** The files of one kind. */
    struct Group
    {
        int count = 0;                 ///< every file of the kind
        std::vector<juce::File> first; ///< the first namedFiles of them, in order of first use
        juce::File folder;             ///< the folder all of them lie in; empty when they differ
    };

    /** Clips whose audio id names no file: nothing to name them by. */
    struct WithoutFile
    {
        int ids = 0;   ///< the distinct audio ids
        int clips = 0; ///< every clip that uses one of them
    };

    /** A file that is not on disk where the project expects it. Once per file. */
    void noteNotOnDisk (const juce::File& file) { note (notOnDisk, file); }
    /** A file that is there but cannot be read. Once per file. */
    void noteUnreadable (const juce::File& file) { note (unreadable, file); }
    /** A video file that is not on disk where the project expects it. Once per file. */
    void noteVideoNotOnDisk (const juce::File& file) { note (videoNotOnDisk, file); }

    /** A clip whose audio id has no record in the project, or a record without a path. Once
        per clip; firstOfItsId when no clip noted before used the same id. */
    void noteClipWithoutFile (bool firstOfItsId);

    const Group& getNotOnDisk() const noexcept { return notOnDisk; }
    const Group& getUnreadable() const noexcept { return unreadable; }
    const WithoutFile& getClipsWithoutFile() const noexcept { return withoutFile; }
    const Group& getVideoNotOnDisk() const noexcept { return videoNotOnDisk; }
    bool isEmpty() const noexcept { return ! missesAudio() && videoNotOnDisk.count == 0; }

    //==============================================================================
    /** "Missing audio file", or "Missing audio files" for more than one (an id without a
        file counts as one); "Unreadable audio file(s)" when every file is there but cannot be
        read; "Missing video file(s)" when only video files are missing, "Missing audio and
        video files" when both are; empty when nothing is missing. */
    juce::String getTitle() const;

    /** What the user is told, short enough for a call-out: the first three audio files by
        name ("and N more" for the rest), the folder when the missing ones share it, and that
        their clips stay in place, silent, until the files are back; then how many clips use
        audio with no file recorded, and that their audio must be imported again; then the
        missing video files the same way, and that their shots stay on the timeline without
        picture until the files are back. Long names and folders are shortened in the middle.
        Empty when nothing is missing. */
    juce::String describe() const;

private:
    static void note (Group& group, const juce::File& file);
    bool missesAudio() const noexcept { return notOnDisk.count > 0 || unreadable.count > 0 || withoutFile.clips > 0; }

    Group notOnDisk;
    Group unreadable;
    WithoutFile withoutFile;
    Group videoNotOnDisk;
};
