#pragma once

#include "Platform/DurableFiles.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The mark a copy of the program leaves on a project while it has the project open, so
    that a second copy learns of it before its user does any work there: an advisory lock
    (platform::ExclusiveFileLock) on the file "open.lock" in the persistence root's ".bm"
    folder, held through an open descriptor. The system drops it when the process ends,
    however it ends, so a crash leaves nothing that stands in the way of the next open;
    the file itself stays, and is never read.

    It is separate from the root's save lock (".bm/lock"), which a save holds only while it
    writes: a copy holding a project open must not keep another copy from reading it.

    Within one process the sessions of one root share one lock (a project opened again from
    the project manager is not "held by another copy"); the lock goes when the last of them
    lets it go. Roots are told apart by their full path.

    Message thread only.
*/
class OpenProjectLock
{
public:
    enum class Outcome
    {
        held,              ///< this process holds the root's lock now
        heldByAnotherCopy, ///< another process (another copy of the program) holds it
        unavailable        ///< the lock cannot be had here (no ".bm", a read-only folder, no room)
    };

    struct Attempt
    {
        Outcome outcome = Outcome::unavailable;
        std::shared_ptr<OpenProjectLock> lock; ///< the held lock, shared; null unless held
        juce::String reason;                   ///< why it is unavailable; empty otherwise
    };

    /** Takes the lock of the persistence root, or shares the one this process holds there
        already. Creates ".bm" when it is missing; never waits. */
    static Attempt take (const juce::File& root);

    /** The lock file of a persistence root: ".bm/open.lock". */
    static juce::File lockFileOf (const juce::File& root);

    /** Releases the lock, unless another session of this process still shares it. */
    ~OpenProjectLock();

    const juce::File& getRoot() const noexcept { return root; }

private:
    explicit OpenProjectLock (const juce::File& rootDirectory);

    juce::File root;
    platform::ExclusiveFileLock lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenProjectLock)
};
