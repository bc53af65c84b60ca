#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The one rule that tells a project's folder before its first save from a folder holding a
    project: a save whose session holds no project there writes only into a root that passes
    it, and a new project is made only in a folder that passes it. What passes is what a
    session leaves before its first save, and nothing of the user's:

    - in the project folder: the machine's peak cache ".bm" and the persistence root
      "exports";
    - in the root: the portable cache "cache", the transactions' ".bm" (a save that failed)
      and "Media", where renders and converted imports are written. The caches are not looked
      into; "Media" can hold the user's audio and passes only when every file below it is one
      the asking session made there (no symbolic link, at most maxMediaEntries entries).

    Nothing is created, changed or removed. Message thread (reads the file system).
*/
class UnsavedProjectFolder
{
public:
    /** Whether a file below "Media" is one the asking session made there. */
    using MadeBySession = std::function<bool (const juce::File&)>;

    /** More entries below "Media" than this, and the root is taken for another project's. */
    static constexpr int maxMediaEntries = 100000;

    /** The persistence root's name inside a project folder. */
    static constexpr const char* rootName = "exports";

    /** True when the persistence root is missing, or a folder holding nothing but the
        folders named above, with every file below "Media" accepted by madeBySession (an
        empty function accepts none). */
    static bool holdsNoProject (const juce::File& root, const MadeBySession& madeBySession);

    /** True when a new project may be made as this folder: it is missing, or it holds
        nothing but the peak cache ".bm" and a root that holdsNoProject for a session that has
        made nothing yet. So a project abandoned before its first save leaves its name free,
        unless it left audio in "Media". */
    static bool isFreeForNewProject (const juce::File& projectFolder);

    UnsavedProjectFolder() = delete;
};
