#pragma once

#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedTextFile.h"
#include "Platform/FileAccess.h"

#include <juce_core/juce_core.h>

#include <string_view>

#include <memory>
#include <vector>

namespace platform
{
class ExclusiveFileLock;
}

/** Publishes the files of one save together, and reads persisted texts back.

    A transaction stages every text in a private draft folder, backs up the files it will
    replace by hard link (they stay in place), writes a journal (the commit point) and then
    renames each staged file over its target, the manifest last. A process killed at any
    moment leaves either the old files or the new ones: the next save or load finishes a
    journalled transaction, completes a rollback, or discards a transaction that never
    reached its journal.

    A project folder comes from anywhere: ".bm" must be a real folder, the lock a regular
    file, and no path a save or a recovery moves, links or deletes may pass through a
    symbolic link below the root.

    Saves and recovery hold an exclusive lock on the root's ".bm/lock" from
    beginDraftTransaction until the end of commitStagedWrites (or until the last copy of the
    transaction record goes), so a second process cannot save into the same root meanwhile.

    Message thread (or one thread at a time per root); the adapter itself has no state.
*/
class PersistenceAdapter
{
public:
    struct DraftTransaction
    {
        juce::File root;      ///< the persistence root
        juce::File draftDir;  ///< ".bm/draft-<id>"
        juce::File backupDir; ///< ".bm/backup-<id>"
        std::shared_ptr<platform::ExclusiveFileLock> lock; ///< the root's lock while the transaction lives
    };

    struct StagedWrite
    {
        juce::File target; ///< final place, inside the root
        juce::File staged; ///< the draft copy
    };

    /** Holds the root's lock while a load reads it; empty for a read-only root. */
    struct ReadAccess
    {
        std::shared_ptr<platform::ExclusiveFileLock> lock;
    };

    /** How long a load waits for a save of another process to finish. */
    static constexpr int loadLockTimeoutMs = 5000;

    //==============================================================================
    /** Creates the root and ".bm" when missing, takes the root's lock (failing at once when
        another process holds it), recovers interrupted transactions (failing, with the
        recovery's text, while one cannot be) and creates the draft and backup folders of a
        new id. */
    bool beginDraftTransaction (const juce::File& root, DraftTransaction& out, juce::String* error = nullptr) const;

    /** Writes the text, in its stored form, to the draft copy of a target inside the root,
        every step checked. When the write fails (a full disk; the error then ends with the
        system's text for the cause) or a link lies on the target's path, the transaction's
        folders are removed: the caller gives the transaction up. */
    bool stageTextWrite (const DraftTransaction& transaction, const juce::File& target, const juce::String& text,
                         StagedWrite& out, juce::String* error = nullptr) const;
    /** The same for a text already in UTF-8. */
    bool stageUtf8Write (const DraftTransaction& transaction, const juce::File& target, std::string_view utf8,
                         StagedWrite& out, juce::String* error = nullptr) const;
    /** The same for a text in its stored form made while it is written. */
    bool stageStreamedWrite (const DraftTransaction& transaction, const juce::File& target,
                             const PersistedTextFile::Producer& produce, StagedWrite& out,
                             juce::String* error = nullptr) const;

    /** Publishes the staged files in list order (put the manifest last). On failure the old
        files are back in place and the transaction's folders are gone, except backups that
        could not be put back, which stay for the next recovery. Releases the lock. */
    bool commitStagedWrites (const DraftTransaction& transaction, const std::vector<StagedWrite>& writes,
                             juce::String* error = nullptr) const;

    /** Reads a whole persisted text, at most maxBytes of it, only from a regular file (a
        FIFO or a device at the path fails at once): "Missing file: ", "File is empty: ",
        "File is too large: ", "Not a regular file: ", "File is a symbolic link: " (where
        links are refused) or "Failed to read file: " followed by the path; out is left as it
        was, except for an empty file, which reads as an empty text. The default
        refuses a link: the names the program chose inside a project are read as they are. */
    bool readTextFile (const juce::File& file, juce::String& out, juce::String* error = nullptr,
                       size_t maxBytes = GuardedJsonReader::maxTextBytes,
                       platform::SymbolicLinks links = platform::SymbolicLinks::refuse) const;

    /** The same checks, giving the file's bytes (for GuardedJsonReader::parseBytes): buckets
        are read once, whole, with read(2), so no file system needs to map them and a file
        cut short by another program meanwhile is only a short read. */
    bool readTextFileBytes (const juce::File& file, juce::MemoryBlock& out, juce::String* error = nullptr,
                            size_t maxBytes = GuardedJsonReader::maxTextBytes,
                            platform::SymbolicLinks links = platform::SymbolicLinks::refuse) const;

    /** The root's ".bm", which holds the locks, the drafts and the backups. */
    static juce::File transactionalRootOf (const juce::File& root);

    /** Creates the root's ".bm" when it is missing; false, with the reason, when it cannot be
        made or something other than a real folder has its name. */
    static bool makeTransactionalRoot (const juce::File& root, juce::String* error = nullptr);

    /** Before a load: waits up to loadLockTimeoutMs for the root's lock and recovers
        interrupted transactions. A root this process cannot write is read as it is, with
        no lock and no recovery. */
    bool prepareRootForReading (const juce::File& root, ReadAccess& out, juce::String* error = nullptr) const;

    /** Finishes, completes or discards every transaction left under the root's ".bm";
        idempotent. A transaction without a journal, or a backup folder without its draft,
        is deleted only after each backed-up file whose target is missing has been put
        back. The caller holds the root's lock. False (with the last failure's text) when
        something could not be recovered now; it is retried next time. */
    bool recoverInterruptedTransactions (const juce::File& root, juce::String* error = nullptr) const;

    //==============================================================================
    /** Points at which a commit can be interrupted, for crash tests. */
    enum class CommitStep
    {
        staged,    ///< a text was staged (index: its order of staging)
        linked,    ///< a target was backed up (index: its record)
        journal,   ///< the forward journal is durable
        published, ///< a staged file replaced its target (index: its record)
        rollback,  ///< a backup was put back (index: its record)
        cleanup    ///< the backup folder is gone, the draft not yet
    };

    /** Tests only: called at each step; returning false makes that step fail. */
    using StepHook = bool (*) (CommitStep step, int index);
    static void setStepHookForTesting (StepHook hook) noexcept;

private:
    static bool stageWith (const DraftTransaction& transaction, const juce::File& target, StagedWrite& out,
                           juce::String* error,
                           const std::function<bool (const juce::File& staged, int& errorNumber)>& writeStaged);
};
