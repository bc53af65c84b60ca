/*
 * Gives this process one shared lock per persistence root. take looks for a live lock in the
 * process-wide map first, and only then prepares the folder and tries the lock file. The map holds
 * weak pointers, so the callers' shared pointers alone decide how long a lock lives. The map has
 * no mutex of its own, hence the single thread.
 */
#include "Persistence/OpenProjectLock.h"

#include "Persistence/PersistenceAdapter.h"

#include <map>

namespace
{
namespace openprojectlock
{
/** The roots this process holds, by full path: a second session of one root shares the
    lock, since a second lock on the same file would be refused like another process's. */
std::map<juce::String, std::weak_ptr<OpenProjectLock>>& heldByThisProcess()
{
    static std::map<juce::String, std::weak_ptr<OpenProjectLock>> held;
    return held;
}
} // namespace openprojectlock
} // namespace

OpenProjectLock::OpenProjectLock (const juce::File& rootDirectory) : root (rootDirectory) {}

OpenProjectLock::~OpenProjectLock()
{
    auto& held = openprojectlock::heldByThisProcess();
    // This object's own entry has expired by now; one still alive belongs to another object and
    // must stay.
    if (const auto entry = held.find (root.getFullPathName()); entry != held.end() && entry->second.expired())
        held.erase (entry);
}

juce::File OpenProjectLock::lockFileOf (const juce::File& root)
{
    return PersistenceAdapter::transactionalRootOf (root).getChildFile ("open.lock");
}

OpenProjectLock::Attempt OpenProjectLock::take (const juce::File& root)
{
    auto& held = openprojectlock::heldByThisProcess();
    const auto key = root.getFullPathName();
    // An expired entry yields null here and falls through; a successful take below overwrites it.
    if (const auto entry = held.find (key); entry != held.end())
        if (auto shared = entry->second.lock())
            return {Outcome::held, std::move (shared), {}};

    const auto unavailable = [] (const juce::String& reason) { return Attempt {Outcome::unavailable, nullptr, reason}; };
    if (! root.isDirectory())
        return unavailable ("Not a folder: " + key);
    // The lock file lies inside this folder, so the folder must exist before tryAcquire.
    if (juce::String reason; ! PersistenceAdapter::makeTransactionalRoot (root, &reason))
        return unavailable (reason);

    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<OpenProjectLock> created (new OpenProjectLock (root));
    const auto file = lockFileOf (root);
    using Taken = platform::ExclusiveFileLock::Attempt;
    switch (created->lock.tryAcquire (file))
    {
        case Taken::acquired:
            // Recorded only on success, and before the return moves the pointer away.
            held[key] = created;
            return {Outcome::held, std::move (created), {}};
        case Taken::heldElsewhere:
            return {Outcome::heldByAnotherCopy, nullptr, {}};
        case Taken::notARegularFile:
            return unavailable ("Lock file is not a regular file: " + file.getFullPathName());
        case Taken::failed:
            break;
    }
    // created is still alive here, so its lock can report the error number.
    return unavailable ("Failed to open lock file: " + file.getFullPathName() + ": "
                        + platform::describeSystemError (created->lock.getErrorNumber()));
}
