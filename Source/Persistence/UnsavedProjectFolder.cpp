/*
 * Decides from directory listings alone whether a folder holds just what a session leaves before
 * its first save. Both public checks walk one level and stop at the first entry they don't expect;
 * the project folder check then hands its root to the root check. That one looks deeper solely
 * into "Media", where the caller's function judges each file.
 */
#include "Persistence/UnsavedProjectFolder.h"

#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistenceRouter.h"

namespace
{
/** True when the folder holds nothing (at any depth) but folders and files the session made. */
bool holdsOnlyMediaMadeBySession (const juce::File& media, const UnsavedProjectFolder::MadeBySession& madeBySession)
{
    // The iterator's no-follow setting concerns links met below its start, so the start folder
    // needs its own test.
    if (media.isSymbolicLink())
        return false;
    int entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (media, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        // Folders count too. The increment comes first, so exactly 100000 entries pass and the
        // next one refuses.
        if (++entries > UnsavedProjectFolder::maxMediaEntries)
            return false;
        const auto& file = entry.getFile();
        if (file.isSymbolicLink())
            return false;
        if (entry.isDirectory())
            continue;
        // The null test must come first: calling an empty std::function throws.
        if (madeBySession == nullptr || ! madeBySession (file))
            return false;
    }
    return true;
}
} // namespace

bool UnsavedProjectFolder::holdsNoProject (const juce::File& root, const MadeBySession& madeBySession)
{
    if (! root.exists())
        return true;
    // Something exists under this name but is a plain file, so no root can be there.
    if (! root.isDirectory())
        return false;
    const PersistenceRouter router (root, PersistenceLayout::createDefaultV1());
    const auto cache = router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived);
    const auto transactions = root.getChildFile (".bm");
    const auto media = root.getChildFile ("Media");
    for (const auto& entry : juce::RangedDirectoryIterator (root, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        // A single file directly in the root is enough to refuse it, whatever its name.
        if (! entry.isDirectory())
            return false;
        if (file == media)
        {
            if (! holdsOnlyMediaMadeBySession (media, madeBySession))
                return false;
        }
        else if (file != cache && file != transactions)
            return false;
    }
    return true;
}

bool UnsavedProjectFolder::isFreeForNewProject (const juce::File& projectFolder)
{
    if (! projectFolder.exists())
        return true;
    if (! projectFolder.isDirectory())
        return false;
    const auto root = projectFolder.getChildFile (rootName);
    const PersistenceRouter router (root, PersistenceLayout::createDefaultV1());
    const auto localCache = router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived);
    for (const auto& entry :
         juce::RangedDirectoryIterator (projectFolder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        if (! entry.isDirectory() || (file != root && file != localCache))
            return false;
    }
    // A missing root passes here. With the empty function a "Media" folder passes while it holds
    // no files, even if it has subfolders.
    return holdsNoProject (root, {});
}
