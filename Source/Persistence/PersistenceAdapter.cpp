#include "Persistence/PersistenceAdapter.h"

#include "Persistence/GuardedJsonReader.h"
#include "Persistence/PersistedJsonWriter.h"
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceError.h"
#include "Platform/DurableFiles.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

#include <atomic>
#include <filesystem>
#include <set>

namespace
{
std::atomic<PersistenceAdapter::StepHook> commitStepHook {nullptr};

bool passStep (PersistenceAdapter::CommitStep step, int index)
{
    if (const auto hook = commitStepHook.load())
        return hook (step, index);
    return true;
}

const juce::String journalFileName ("journal");
const juce::String draftPrefix ("draft-");
const juce::String backupPrefix ("backup-");

juce::File transactionalRoot (const juce::File& root)
{
    return PersistenceAdapter::transactionalRootOf (root);
}

juce::File lockFileOf (const juce::File& root)
{
    return transactionalRoot (root).getChildFile ("lock");
}

juce::String lockedMessage (const juce::File& root)
{
    return "Persistence root is locked by another process: " + root.getFullPathName();
}

juce::String linkedPathMessage (const juce::File& file)
{
    return "A symbolic link lies on the path of a project file: " + file.getFullPathName();
}

juce::String notAFolderMessage (const juce::File& folder)
{
    return platform::kindOfPath (folder) == platform::PathKind::symbolicLink
               ? "Folder is a symbolic link: " + folder.getFullPathName()
               : "Not a folder: " + folder.getFullPathName();
}

// ".bm" holds the lock, the drafts and the backups: through a link they would all lie
// outside the project, so only a real folder is used.
bool checkTransactionalRoot (const juce::File& root, bool create, juce::String* error)
{
    const auto transactional = transactionalRoot (root);
    const auto kind = platform::kindOfPath (transactional);
    if (kind == platform::PathKind::folder)
        return true;
    if (kind != platform::PathKind::missing)
        return failWith (error, "Transactional root must be a real folder. " + notAFolderMessage (transactional));
    if (create && transactional.createDirectory().wasOk()
        && platform::kindOfPath (transactional) == platform::PathKind::folder)
        return true;
    return failWith (error, "Failed to create transactional root: " + transactional.getFullPathName());
}

/** Takes the root's lock, trying once or, with a time, waiting for another holder. */
bool takeLock (const juce::File& root, platform::ExclusiveFileLock& lock, int timeoutMs, juce::String* error)
{
    using Attempt = platform::ExclusiveFileLock::Attempt;
    const auto file = lockFileOf (root);
    switch (timeoutMs > 0 ? lock.acquireWithin (file, timeoutMs) : lock.tryAcquire (file))
    {
        case Attempt::acquired:
            return true;
        case Attempt::heldElsewhere:
            return failWith (error, lockedMessage (root));
        case Attempt::notARegularFile:
            return failWith (error, "Lock file is not a regular file: " + file.getFullPathName());
        case Attempt::failed:
            break;
    }
    return failWith (error, "Failed to open lock file: " + file.getFullPathName() + ": "
                                + platform::describeSystemError (lock.getErrorNumber()));
}

/** The files a save may write: inside the root, not in ".bm", reached through no link. */
bool isProjectFile (const juce::File& root, const juce::File& file)
{
    return file.isAChildOf (root) && ! file.isAChildOf (transactionalRoot (root));
}

bool isTransactionId (const juce::String& id)
{
    return id.length() == 32 && id.containsOnly ("0123456789abcdef");
}

bool deleteIfPresent (const juce::File& folder)
{
    return ! folder.exists() || folder.deleteRecursively();
}

/** One record of the journal: a target relative to the root, and whether it was backed up. */
struct JournalRecord
{
    juce::String relativePath;
    bool hasBackup = false;
};

juce::String journalText (const juce::String& state, const std::vector<JournalRecord>& records)
{
    juce::Array<juce::var> list;
    for (const auto& record : records)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("target", record.relativePath);
        object->setProperty ("backup", record.hasBackup);
        list.add (juce::var (object));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("state", state);
    root->setProperty ("records", list);
    return PersistedJsonWriter::toText (juce::var (root));
}

// A relative path from a journal names a file inside the folder it is joined to, or nothing.
std::optional<juce::File> insideFolder (const juce::File& folder, const juce::String& relativePath)
{
    if (relativePath.isEmpty() || relativePath.startsWithChar ('/') || relativePath.startsWithChar ('~'))
        return std::nullopt;
    const auto file = folder.getChildFile (relativePath);
    if (! file.isAChildOf (folder))
        return std::nullopt;
    return file;
}

// A save that fails while staging (a full disk, most often) removes what it staged at once,
// rather than keeping the disk full until the next save.
void removeTransactionFolders (const juce::File& draftDir, const juce::File& backupDir)
{
    deleteIfPresent (backupDir);
    deleteIfPresent (draftDir);
}

bool readJournal (const juce::File& journal, const juce::File& root, juce::String& state,
                  std::vector<JournalRecord>& records)
{
    juce::String text;
    if (! PersistenceAdapter().readTextFile (journal, text))
        return false;
    const auto value = GuardedJsonReader::parse (text);
    if (! value || value->getDynamicObject() == nullptr)
        return false;
    state = value->getProperty ("state", {}).toString();
    if (state != "forward" && state != "rollback")
        return false;
    const auto* list = value->getProperty ("records", {}).getArray();
    if (list == nullptr)
        return false;
    for (const auto& entry : *list)
    {
        JournalRecord record {entry.getProperty ("target", {}).toString(), (bool) entry.getProperty ("backup", false)};
        const auto target = insideFolder (root, record.relativePath);
        if (! target || ! isProjectFile (root, *target))
            return false;
        records.push_back (record);
    }
    return true;
}

bool writeJournal (const juce::File& draftDir, const juce::String& state, const std::vector<JournalRecord>& records)
{
    return PersistedTextFile::write (draftDir.getChildFile (journalFileName), journalText (state, records));
}

bool syncFolders (const std::set<juce::String>& folders)
{
    bool ok = true;
    for (const auto& folder : folders)
        ok = platform::syncPath (juce::File (folder)) && ok;
    return ok;
}

/** The transaction's folders and its records, with the operations that move between states. */
struct TransactionFiles
{
    juce::File root, draftDir, backupDir;
    std::vector<JournalRecord> records;

    juce::File targetOf (const JournalRecord& r) const { return root.getChildFile (r.relativePath); }
    juce::File stagedOf (const JournalRecord& r) const { return draftDir.getChildFile (r.relativePath); }
    juce::File backupOf (const JournalRecord& r) const { return backupDir.getChildFile (r.relativePath); }

    /** Every path the transaction would move or delete lies in the project, reached through
        no link: a journal of a crafted folder must not lead a recovery outside it. */
    bool pathsStayInside (juce::String* error) const
    {
        for (const auto& r : records)
            for (const auto& file : {targetOf (r), stagedOf (r), backupOf (r)})
                if (! platform::liesBelowWithoutLinks (root, file))
                    return failWith (error, linkedPathMessage (file));
        return true;
    }

    /** The backed-up files whose targets are gone: a save interrupted while it moved its
        targets aside holds the only copy of those files in its backup folder, and they must
        go back before the folder may be deleted. Looks only. False, with the reason, for a
        backup folder that is no real folder, too large or too deep, or whose target lies
        behind a link. */
    bool findMissingTargets (std::vector<std::pair<juce::File, juce::File>>& toRestore, juce::String* error) const
    {
        // Bounds for a folder that comes from anywhere; a save backs up a handful of files.
        constexpr size_t maxEntries = 10000;
        constexpr int maxDepth = 16;

        toRestore.clear();
        if (platform::kindOfPath (backupDir) == platform::PathKind::missing)
            return true;
        if (platform::kindOfPath (backupDir) != platform::PathKind::folder)
            return failWith (error, "Backup folder must be a real folder. " + notAFolderMessage (backupDir));

        // The walk does not follow links and sees the folder as it is.
        std::error_code code;
        size_t entries = 0;
        for (std::filesystem::recursive_directory_iterator it (backupDir.getFullPathName().toStdString(), code), end;
             ! code && it != end; it.increment (code))
        {
            if (++entries > maxEntries || it.depth() > maxDepth)
                return failWith (error, "Backup folder is too large or too deep: " + backupDir.getFullPathName());
            if (it->symlink_status (code).type() != std::filesystem::file_type::regular)
                continue; // only files are ever backed up
            const juce::File backup (juce::String::fromUTF8 (it->path().c_str()));
            const auto target = insideFolder (root, backup.getRelativePathFrom (backupDir));
            if (! target || ! isProjectFile (root, *target))
                continue; // never a backup of a save
            if (! platform::liesBelowWithoutLinks (root, *target))
                return failWith (error, linkedPathMessage (*target));
            if (platform::kindOfPath (*target) == platform::PathKind::missing)
                toRestore.emplace_back (backup, *target);
        }
        if (code)
            return failWith (error, "Failed to read backup folder: " + backupDir.getFullPathName());
        return true;
    }

    /** Puts each found backup back where its target was. False, with the folder kept, when
        one cannot. */
    bool restoreTargets (const std::vector<std::pair<juce::File, juce::File>>& toRestore, juce::String* error) const
    {
        std::set<juce::String> folders;
        for (const auto& [backup, target] : toRestore)
        {
            if (! target.getParentDirectory().createDirectory().wasOk() || ! platform::renameReplacing (backup, target))
                return failWith (error, "Failed to restore backup: " + target.getFullPathName());
            folders.insert (target.getParentDirectory().getFullPathName());
            spdlog::warn ("Put back the only copy of {} from an interrupted save", target.getFullPathName().toStdString());
        }
        return syncFolders (folders) || failWith (error, "Failed to restore backup: " + backupDir.getFullPathName());
    }

    std::set<juce::String> targetFolders() const
    {
        std::set<juce::String> folders {root.getFullPathName()};
        for (const auto& r : records)
            folders.insert (targetOf (r).getParentDirectory().getFullPathName());
        return folders;
    }

    /** Removes the backups, then the draft with its journal: the last step of a transaction. */
    bool discard() const
    {
        if (! deleteIfPresent (backupDir))
            return false;
        if (! passStep (PersistenceAdapter::CommitStep::cleanup, 0))
            return false;
        return deleteIfPresent (draftDir);
    }

    /** Publishes every staged file still in the draft; the journal says "forward". */
    bool finishForward (juce::String* error) const
    {
        for (size_t i = 0; i < records.size(); ++i)
        {
            const auto staged = stagedOf (records[i]);
            if (! staged.existsAsFile())
                continue; // published before the interruption
            const auto target = targetOf (records[i]);
            if (! target.getParentDirectory().createDirectory().wasOk())
                return failWith (error, "Failed to create target parent directory");
            if (! platform::renameReplacing (staged, target) || ! passStep (PersistenceAdapter::CommitStep::published, (int) i))
                return failWith (error, "Failed to publish staged file: " + target.getFullPathName());
        }
        syncFolders (targetFolders());
        return discard();
    }

    /** Puts every backup back and removes targets that had none. The backups and the draft
        (with its "rollback" journal) are removed only when every backup is back, so a
        failed restore keeps the last copy for the next recovery. */
    bool rollBack() const
    {
        bool everyBackupBack = true;
        for (size_t i = records.size(); i-- > 0;)
        {
            const auto& record = records[i];
            const auto target = targetOf (record);
            if (record.hasBackup)
            {
                const auto backup = backupOf (record);
                if (! backup.existsAsFile())
                    continue; // put back before an interruption
                if (! passStep (PersistenceAdapter::CommitStep::rollback, (int) i) || ! platform::renameReplacing (backup, target))
                {
                    everyBackupBack = false;
                    continue;
                }
            }
            else if (target.existsAsFile() && ! target.deleteFile())
                everyBackupBack = false;
        }
        syncFolders (targetFolders());
        if (! everyBackupBack)
        {
            spdlog::error ("Rollback incomplete; backups kept in {}", backupDir.getFullPathName().toStdString());
            return false;
        }
        return discard();
    }
};
} // namespace

namespace
{
/** One transaction left under ".bm" by a save that did not end, read and checked. */
struct InterruptedTransaction
{
    enum class Kind
    {
        abandoned,   ///< a draft that never reached its journal: its targets were not replaced
        journalled,  ///< past its commit point ("forward") or rolling back ("rollback")
        orphanBackup ///< a backup folder whose draft is gone
    };

    TransactionFiles files;
    Kind kind = Kind::abandoned;
    juce::String state;                                             ///< journalled: the journal's state
    std::vector<std::pair<juce::File, juce::File>> missingTargets; ///< backup, target: files to put back

    /** Whether recovering it changes the project's files (and not only ".bm"). */
    bool changesProjectFiles() const { return kind == Kind::journalled || ! missingTargets.empty(); }
};

/** Every interrupted transaction under the root, each checked as recovering it needs, with
    nothing changed: a recovery that cannot be done whole is known before it starts. False,
    with the first reason, when one of them cannot be recovered. */
bool findInterruptedTransactions (const juce::File& root, std::vector<InterruptedTransaction>& found,
                                  juce::String* error)
{
    found.clear();
    const auto transactional = transactionalRoot (root);
    if (platform::kindOfPath (transactional) == platform::PathKind::missing)
        return true;
    if (! checkTransactionalRoot (root, false, error))
        return false;

    // Transaction folders are ours only when they are real folders: a link named like one
    // would lead the recovery outside the project.
    const auto transactionFolders = [&transactional] (const juce::String& prefix)
    {
        return transactional.findChildFiles (juce::File::findFilesAndDirectories, false, prefix + "*",
                                             juce::File::FollowSymlinks::no);
    };

    for (const auto& draftDir : transactionFolders (draftPrefix))
    {
        const auto id = draftDir.getFileName().fromFirstOccurrenceOf (draftPrefix, false, false);
        if (! isTransactionId (id))
            continue;
        if (platform::kindOfPath (draftDir) != platform::PathKind::folder)
            return failWith (error, "Transaction folder must be a real folder. " + notAFolderMessage (draftDir));

        InterruptedTransaction transaction {{root, draftDir, transactional.getChildFile (backupPrefix + id), {}}, {}, {}, {}};
        const auto journal = draftDir.getChildFile (journalFileName);
        if (platform::kindOfPath (journal) == platform::PathKind::missing)
        {
            // Never reached its commit point: the targets were not replaced, but some may
            // have been moved aside.
            if (! transaction.files.findMissingTargets (transaction.missingTargets, error))
                return false;
        }
        else
        {
            // Nothing is deleted on a guess: the backups may be the only copy.
            transaction.kind = InterruptedTransaction::Kind::journalled;
            if (platform::kindOfPath (journal) != platform::PathKind::regularFile
                || ! readJournal (journal, root, transaction.state, transaction.files.records))
                return failWith (error, "Unreadable transaction journal: " + journal.getFullPathName());
            if (! transaction.files.pathsStayInside (error))
                return false;
        }
        found.push_back (std::move (transaction));
    }

    // A backup folder without its draft is removed, once no file in it is the only copy.
    for (const auto& backupDir : transactionFolders (backupPrefix))
    {
        const auto id = backupDir.getFileName().fromFirstOccurrenceOf (backupPrefix, false, false);
        const auto draftDir = transactional.getChildFile (draftPrefix + id);
        if (! isTransactionId (id) || platform::kindOfPath (draftDir) != platform::PathKind::missing)
            continue;

        InterruptedTransaction transaction {{root, draftDir, backupDir, {}}, InterruptedTransaction::Kind::orphanBackup, {}, {}};
        if (! transaction.files.findMissingTargets (transaction.missingTargets, error))
            return false;
        found.push_back (std::move (transaction));
    }
    return true;
}

const juce::String unrecoveredPrefix ("An interrupted save could not be recovered: ");
} // namespace

void PersistenceAdapter::setStepHookForTesting (StepHook hook) noexcept
{
    commitStepHook.store (hook);
}

//==============================================================================
bool PersistenceAdapter::beginDraftTransaction (const juce::File& root, DraftTransaction& out, juce::String* error) const
{
    if (! root.isDirectory() && ! root.createDirectory().wasOk())
        return failWith (error, "Failed to create persistence root: " + root.getFullPathName());

    if (! checkTransactionalRoot (root, true, error))
        return false;
    const auto transactional = transactionalRoot (root);

    auto lock = std::make_shared<platform::ExclusiveFileLock>();
    if (! takeLock (root, *lock, 0, error))
        return false;

    // A save over an unfinished transaction could later see that transaction rolled back
    // over its own newer files.
    juce::String recoveryError;
    if (! recoverInterruptedTransactions (root, &recoveryError))
        return failWith (error, unrecoveredPrefix + recoveryError);

    const auto id = juce::Uuid().toString(); // 32 lower-case hex digits
    const auto draftDir = transactional.getChildFile (draftPrefix + id);
    const auto backupDir = transactional.getChildFile (backupPrefix + id);
    if (! draftDir.createDirectory().wasOk() || ! backupDir.createDirectory().wasOk())
    {
        deleteIfPresent (backupDir);
        deleteIfPresent (draftDir);
        return failWith (error, "Failed to initialize draft transaction directories");
    }

    out = DraftTransaction {root, draftDir, backupDir, std::move (lock)};
    return true;
}

bool PersistenceAdapter::stageTextWrite (const DraftTransaction& transaction, const juce::File& target,
                                         const juce::String& text, StagedWrite& out, juce::String* error) const
{
    const auto* utf8 = text.toRawUTF8();
    return stageUtf8Write (transaction, target, std::string_view (utf8, std::strlen (utf8)), out, error);
}

bool PersistenceAdapter::stageUtf8Write (const DraftTransaction& transaction, const juce::File& target,
                                         std::string_view utf8, StagedWrite& out, juce::String* error) const
{
    return stageWith (transaction, target, out, error, [utf8] (const juce::File& staged, int& errorNumber)
                      { return PersistedTextFile::writeUtf8 (staged, utf8, &errorNumber); });
}

bool PersistenceAdapter::stageStreamedWrite (const DraftTransaction& transaction, const juce::File& target,
                                             const PersistedTextFile::Producer& produce, StagedWrite& out,
                                             juce::String* error) const
{
    return stageWith (transaction, target, out, error, [&produce] (const juce::File& staged, int& errorNumber)
                      { return PersistedTextFile::writeStreamed (staged, produce, &errorNumber); });
}

bool PersistenceAdapter::stageWith (const DraftTransaction& transaction, const juce::File& target, StagedWrite& out,
                                    juce::String* error, const std::function<bool (const juce::File&, int&)>& writeStaged)
{
    if (! transaction.draftDir.isDirectory())
        return failWith (error, "Invalid draft transaction directory");

    // getRelativePathFrom gives "../x" for a file beside the root: only true children count.
    if (! isProjectFile (transaction.root, target))
        return failWith (error, "Target file must be inside transaction root");
    const auto relative = target.getRelativePathFrom (transaction.root);
    if (relative == journalFileName)
        return failWith (error, "Target file name is reserved: " + target.getFullPathName());

    const auto staged = transaction.draftDir.getChildFile (relative);
    for (const auto& file : {target, staged})
        if (! platform::liesBelowWithoutLinks (transaction.root, file))
        {
            removeTransactionFolders (transaction.draftDir, transaction.backupDir);
            return failWith (error, linkedPathMessage (file));
        }

    const auto parent = staged.getParentDirectory();
    if (! parent.isDirectory() && ! parent.createDirectory().wasOk())
    {
        removeTransactionFolders (transaction.draftDir, transaction.backupDir);
        return failWith (error, "Failed to create draft parent directory: " + parent.getFullPathName());
    }

    int errorNumber = 0;
    if (! writeStaged (staged, errorNumber)
        || ! passStep (CommitStep::staged, transaction.draftDir.getNumberOfChildFiles (juce::File::findFiles) - 1))
    {
        removeTransactionFolders (transaction.draftDir, transaction.backupDir);
        return failWith (error, "Failed to stage draft file: " + staged.getFullPathName()
                                    + (errorNumber != 0 ? ": " + platform::describeSystemError (errorNumber) : juce::String()));
    }

    out = StagedWrite {target, staged};
    return true;
}

bool PersistenceAdapter::commitStagedWrites (const DraftTransaction& transaction, const std::vector<StagedWrite>& writes,
                                             juce::String* error) const
{
    // The lock goes with the end of the commit, whatever its outcome.
    struct LockRelease
    {
        const DraftTransaction& t;
        ~LockRelease()
        {
            if (t.lock != nullptr)
                t.lock->release();
        }
    } lockRelease {transaction};

    TransactionFiles files {transaction.root, transaction.draftDir, transaction.backupDir, {}};

    if (writes.empty())
    {
        files.discard();
        return true;
    }

    for (const auto& write : writes)
    {
        if (! write.staged.existsAsFile())
        {
            files.discard(); // a failed save leaves no folders behind
            return failWith (error, "Missing staged draft file: " + write.staged.getFullPathName());
        }
        if (! isProjectFile (transaction.root, write.target)
            || write.staged != transaction.draftDir.getChildFile (write.target.getRelativePathFrom (transaction.root)))
        {
            files.discard();
            return failWith (error, "Target file must be inside transaction root");
        }
        files.records.push_back ({write.target.getRelativePathFrom (transaction.root), false});
    }
    // Checked again here: a link may have appeared since staging.
    juce::String linked;
    if (! files.pathsStayInside (&linked))
    {
        files.discard();
        return failWith (error, linked);
    }

    // Back up by hard link: the targets stay in place until they are replaced, so a crash
    // before the journal leaves the project as it was.
    std::set<juce::String> backupFolders;
    for (size_t i = 0; i < files.records.size(); ++i)
    {
        auto& record = files.records[i];
        const auto target = files.targetOf (record);
        if (! target.existsAsFile())
            continue;
        const auto backup = files.backupOf (record);
        if (! backup.getParentDirectory().createDirectory().wasOk())
        {
            files.discard();
            return failWith (error, "Failed to create backup parent directory");
        }
        const bool backedUp = platform::createHardLink (target, backup) || platform::copyFileDurably (target, backup);
        if (! backedUp || ! passStep (CommitStep::linked, (int) i))
        {
            files.discard();
            return failWith (error, "Failed to backup target file: " + target.getFullPathName());
        }
        record.hasBackup = true;
        backupFolders.insert (backup.getParentDirectory().getFullPathName());
    }
    if (! syncFolders (backupFolders))
    {
        files.discard();
        return failWith (error, "Failed to backup target file: " + files.targetOf (files.records.front()).getFullPathName());
    }

    // The commit point: from here on a recovery finishes the transaction.
    if (! writeJournal (transaction.draftDir, "forward", files.records) || ! passStep (CommitStep::journal, 0))
    {
        files.discard();
        return failWith (error, "Failed to write transaction journal: "
                                          + transaction.draftDir.getChildFile (journalFileName).getFullPathName());
    }

    for (size_t i = 0; i < files.records.size(); ++i)
    {
        const auto target = files.targetOf (files.records[i]);
        juce::String failure;
        if (! target.getParentDirectory().createDirectory().wasOk())
            failure = "Failed to create target parent directory";
        else if (! platform::renameReplacing (files.stagedOf (files.records[i]), target)
                 || ! passStep (CommitStep::published, (int) i))
            failure = "Failed to publish staged file: " + target.getFullPathName();

        if (failure.isNotEmpty())
        {
            // Without a durable "rollback" journal a crash now finishes forward instead,
            // which is as consistent.
            writeJournal (transaction.draftDir, "rollback", files.records);
            files.rollBack();
            return failWith (error, failure);
        }
    }
    syncFolders (files.targetFolders());

    if (! files.discard())
        spdlog::warn ("Saved, but the transaction folders could not be removed: {}",
                      transaction.draftDir.getFullPathName().toStdString());
    return true;
}

bool PersistenceAdapter::readTextFile (const juce::File& file, juce::String& out, juce::String* error,
                                       size_t maxBytes, platform::SymbolicLinks links) const
{
    juce::String text;
    if (! PersistedTextFile::readText (file, maxBytes, links, text, error))
        return false;
    // An empty file is read, as an empty text: the caller must not go on with what it held.
    out = std::move (text);
    if (out.isEmpty())
        return failWith (error, "File is empty: " + file.getFullPathName());
    return true;
}

bool PersistenceAdapter::readTextFileBytes (const juce::File& file, juce::MemoryBlock& out, juce::String* error,
                                            size_t maxBytes, platform::SymbolicLinks links) const
{
    if (! PersistedTextFile::readBytes (file, maxBytes, links, out, error))
        return false;
    if (PersistedTextFile::isEmptyText (out))
    {
        out.reset();
        return failWith (error, "File is empty: " + file.getFullPathName());
    }
    return true;
}

juce::File PersistenceAdapter::transactionalRootOf (const juce::File& root)
{
    return root.getChildFile (".bm");
}

bool PersistenceAdapter::makeTransactionalRoot (const juce::File& root, juce::String* error)
{
    return checkTransactionalRoot (root, true, error);
}

bool PersistenceAdapter::prepareRootForReading (const juce::File& root, ReadAccess& out, juce::String* error) const
{
    out = {};
    const auto transactional = transactionalRoot (root);
    const auto kind = platform::kindOfPath (transactional);
    if (kind != platform::PathKind::folder && kind != platform::PathKind::missing)
        return checkTransactionalRoot (root, false, error);

    // A project that cannot be written is read as it is, unless a save was interrupted in it
    // while it replaced the project's files: those would be half old, half new.
    const auto readAsItIs = [&root, error]
    {
        std::vector<InterruptedTransaction> found;
        juce::String reason;
        if (! findInterruptedTransactions (root, found, &reason))
            return failWith (error, unrecoveredPrefix + reason);
        for (const auto& transaction : found)
            if (transaction.changesProjectFiles())
                return failWith (error, unrecoveredPrefix + "the project's folder cannot be written: "
                                            + root.getFullPathName());
        return true;
    };
    if (! platform::canWriteInto (root))
        return readAsItIs();
    if (! (kind == platform::PathKind::folder || transactional.createDirectory().wasOk())
        || ! platform::canWriteInto (transactional))
        return readAsItIs();

    auto lock = std::make_shared<platform::ExclusiveFileLock>();
    if (! takeLock (root, *lock, loadLockTimeoutMs, error))
        return false;

    // An open must not read a project that a save left half done.
    juce::String recoveryError;
    if (! recoverInterruptedTransactions (root, &recoveryError))
        return failWith (error, unrecoveredPrefix + recoveryError);

    out.lock = std::move (lock);
    return true;
}

bool PersistenceAdapter::recoverInterruptedTransactions (const juce::File& root, juce::String* error) const
{
    // Every transaction is checked before any is touched: one that cannot be recovered
    // leaves all of them, and the project, as they are.
    std::vector<InterruptedTransaction> found;
    if (! findInterruptedTransactions (root, found, error))
        return false;

    bool ok = true;
    for (const auto& transaction : found)
    {
        const auto& files = transaction.files;
        juce::String failure;
        switch (transaction.kind)
        {
            case InterruptedTransaction::Kind::abandoned:
                if (! files.restoreTargets (transaction.missingTargets, &failure))
                    ok = failWith (error, failure);
                else if (! files.discard())
                    ok = failWith (error, "Failed to remove abandoned transaction: " + files.draftDir.getFullPathName());
                break;

            case InterruptedTransaction::Kind::journalled:
                if (transaction.state == "forward" ? ! files.finishForward (&failure) : ! files.rollBack())
                    ok = failWith (error, failure.isNotEmpty()
                                              ? failure
                                              : "Failed to restore backups: " + files.backupDir.getFullPathName());
                break;

            case InterruptedTransaction::Kind::orphanBackup:
                if (! files.restoreTargets (transaction.missingTargets, &failure))
                    ok = failWith (error, failure);
                else if (! deleteIfPresent (files.backupDir))
                    ok = failWith (error, "Failed to remove abandoned transaction: " + files.backupDir.getFullPathName());
                break;
        }
    }
    return ok;
}
