/*
 * Tallies the files and clips a project load could not use, and turns the tallies into a title and
 * one paragraph for the user. The note functions only add to the tallies; getTitle and describe
 * read them afterwards and change nothing. A group keeps an exact count but at most namedFiles
 * paths, so sentences take their numbers from count and their names from the short list.
 */
#include "Persistence/MissingAudioFiles.h"

#include "Model/NamedList.h"

namespace
{
// A file name or folder can be hundreds of characters long; the call-out that shows the
// message holds eight lines, so each name gets a share of them.
constexpr int longestFileName = 40;
constexpr int longestFolderName = 80;

/** " in <folder>" when every file of the group lies in one folder, else nothing. */
juce::String whereAll (const MissingAudioFiles::Group& group)
{
    // An empty folder means the files lie in different places, so no folder is named.
    return group.folder != juce::File()
               ? " in " + namedlist::shortenedInTheMiddle (group.folder.getFullPathName(), longestFolderName)
               : juce::String();
}

juce::StringArray fileNamesOf (const std::vector<juce::File>& files, size_t atMost)
{
    juce::StringArray names;
    // atMost may be 0, which gives an empty list; describe relies on that for the unreadable
    // files.
    for (size_t i = 0; i < files.size() && i < atMost; ++i)
        names.add (namedlist::shortenedInTheMiddle (files[i].getFileName(), longestFileName));
    return names;
}
} // namespace

void MissingAudioFiles::note (Group& group, const juce::File& file)
{
    const auto folder = file.getParentDirectory();
    // The first file sets the folder and one from elsewhere empties it. It then stays empty, since
    // a real parent folder differs from an empty File: files in a, b, b leave a, empty, empty.
    if (group.count == 0)
        group.folder = folder;
    else if (group.folder != folder)
        group.folder = juce::File();
    // Raised only after the test above, which knows the first file by a count of 0.
    ++group.count;
    if (group.first.size() < namedFiles)
        group.first.push_back (file);
}

void MissingAudioFiles::noteClipWithoutFile (bool firstOfItsId)
{
    // Three clips that use two ids give clips 3 and ids 2.
    ++withoutFile.clips;
    if (firstOfItsId)
        ++withoutFile.ids;
}

juce::String MissingAudioFiles::getTitle() const
{
    if (isEmpty())
        return {};
    // Audio and video missing together are at least two files, so that title has no singular.
    if (videoNotOnDisk.count > 0)
        return missesAudio() ? "Missing audio and video files"
                             : (videoNotOnDisk.count > 1 ? "Missing video files" : "Missing video file");
    // Ids are added here, not clips: ten clips of one unrecorded id lack one file, and the title
    // stays singular.
    const auto several = notOnDisk.count + unreadable.count + withoutFile.ids > 1;
    if (notOnDisk.count > 0 || withoutFile.clips > 0)
        return several ? "Missing audio files" : "Missing audio file";
    // Only unreadable files can be left here, since the returns above took the empty, video and
    // missing cases.
    return several ? "Unreadable audio files" : "Unreadable audio file";
}

juce::String MissingAudioFiles::describe() const
{
    if (isEmpty())
        return {};

    juce::StringArray sentences;
    // Three names in all: the missing files first, the unreadable ones in what is left.
    const auto missingNames = fileNamesOf (notOnDisk.first, namedFiles);
    if (notOnDisk.count > 0)
    {
        const auto where = whereAll (notOnDisk);
        // A count of 1 means the group kept exactly one path, so the first name exists.
        sentences.add (notOnDisk.count == 1 ? missingNames[0] + " was not found" + where + "."
                                            : juce::String (notOnDisk.count) + " audio files were not found" + where +
                                                  ": " + namedlist::join (missingNames, notOnDisk.count) + ".");
    }
    if (unreadable.count > 0)
    {
        // Cannot drop below zero, as missingNames holds at most namedFiles. With 2 missing and 4
        // unreadable files one name is left, while join still gets the full count of 4.
        const auto names = fileNamesOf (unreadable.first, namedFiles - (size_t) missingNames.size());
        const auto one = unreadable.count == 1;
        // Names run out only when the missing files used all three, so "more" always follows a
        // sentence about those.
        if (names.isEmpty())
            sentences.add (juce::String (unreadable.count) + " more audio " + (one ? "file is" : "files are") +
                           " there but cannot be read.");
        else if (one)
            sentences.add (names[0] + " is there but cannot be read.");
        else
            sentences.add (juce::String (unreadable.count) + " audio files are there but cannot be read: " +
                           namedlist::join (names, unreadable.count) + ".");
    }

    // Both kinds count together: one missing and one unreadable file get the plural sentence for
    // missing files.
    const auto one = notOnDisk.count + unreadable.count == 1;
    if (notOnDisk.count > 0)
        sentences.add (
            one ? "Its clips stay in place and are silent until the file is back where the project expects it."
                : "Their clips stay in place and are silent until the files are back where the project "
                  "expects them.");
    else if (unreadable.count > 0)
        sentences.add (one ? "Its clips stay in place and are silent until a readable file takes its place."
                           : "Their clips stay in place and are silent until readable files take their place.");

    // No file to wait for: only their audio, imported again, can replace them.
    if (withoutFile.clips == 1)
        sentences.add ("1 clip uses audio whose file the project has no record of: it stays in place and is silent; "
                       "import its audio again to replace it.");
    else if (withoutFile.clips > 1)
        sentences.add (juce::String (withoutFile.clips) +
                       " clips use audio whose file the project has no record of: they stay in place and are "
                       "silent; import their audio again to replace them.");

    // The video files have names of their own to give: a video is seldom more than a few.
    if (videoNotOnDisk.count == 1)
        sentences.add ("The video file " + fileNamesOf (videoNotOnDisk.first, 1)[0] + " was not found" +
                       whereAll (videoNotOnDisk) +
                       ". Its shots stay on the timeline, without picture, until the file is back where the project "
                       "expects it.");
    else if (videoNotOnDisk.count > 1)
        sentences.add (juce::String (videoNotOnDisk.count) + " video files were not found" + whereAll (videoNotOnDisk) +
                       ": " + namedlist::join (fileNamesOf (videoNotOnDisk.first, namedFiles), videoNotOnDisk.count) +
                       ". Their shots stay on the timeline, without picture, until the files are back where the "
                       "project expects them.");
    return sentences.joinIntoString (" ");
}
