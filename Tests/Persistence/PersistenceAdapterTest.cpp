/*
 * Runs saves, recoveries and reads on real files in a temporary folder and checks what is on disk
 * afterwards. A save begins a transaction, which takes the root's lock and makes a draft folder
 * under ".bm", stages each text in that draft, and commits, which publishes the drafts in list
 * order. Old files wait in a backup folder, and a journal in the draft tells a later recovery
 * whether to finish or undo. Interrupted saves are imitated with a static step hook or with
 * folders, journals and links put together by hand.
 */
#include "Persistence/PersistedTextFile.h"
#include "Persistence/PersistenceAdapter.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class PersistenceAdapterTest : public ::testing::Test
{
protected:
    // The hook is static and outlives the fixture; left in place it would make steps fail in the
    // tests that follow. TearDown also runs after a failed ASSERT.
    void TearDown() override { PersistenceAdapter::setStepHookForTesting (nullptr); }

    // Lies two levels below the temporary folder, so that tests can name places outside the root,
    // such as "Project/x.bmjson", that are still inside the temporary folder.
    juce::File root() const { return folder.getChildFile ("Project/exports"); }

    /** Begins, stages each (name, text) and commits; the error text or "ok". */
    juce::String save (const std::vector<std::pair<juce::String, juce::String>>& files)
    {
        PersistenceAdapter::DraftTransaction transaction;
        juce::String error;
        if (! adapter.beginDraftTransaction (root(), transaction, &error))
            return error;
        std::vector<PersistenceAdapter::StagedWrite> writes;
        for (const auto& [name, text] : files)
        {
            PersistenceAdapter::StagedWrite write;
            if (! adapter.stageTextWrite (transaction, root().getChildFile (name), text, write, &error))
                return error;
            writes.push_back (write);
        }
        return adapter.commitStagedWrites (transaction, writes, &error) ? juce::String ("ok") : error;
    }

    // Lists what lies directly in ".bm", sorted because a directory listing has no fixed order. A
    // missing folder gives an empty list; after a finished transaction only the lock file is left.
    juce::StringArray transactionFolders() const
    {
        juce::StringArray names;
        for (const auto& f : root().getChildFile (".bm").findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

    /** Writes a file, creating its folders. */
    static void put (const juce::File& file, const juce::String& text)
    {
        // ASSERT returns from the function it stands in, so it needs a void function, and a
        // failure here ends put but not the test that called it.
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // Returns the raw bytes, without the decoding that loadFileAsString does; a file that cannot
    // be read gives an empty block.
    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    test::TemporaryFolder folder;
    PersistenceAdapter adapter;
};

TEST_F (PersistenceAdapterTest, FirstSaveIntoAnEmptyRootLeavesOnlyTheLock)
{
    EXPECT_EQ (save ({{"a.bmjson", "one"}, {"sub/b.bmjson", "two"}, {"brindlemoor.manifest.json", "{}"}}), "ok");
    EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "one");
    EXPECT_EQ (root().getChildFile ("sub/b.bmjson").loadFileAsString(), "two");
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));

    // The second save replaces a file that exists, so it also has an old version to deal with, and
    // it must clean up just as well.
    EXPECT_EQ (save ({{"a.bmjson", "three"}, {"brindlemoor.manifest.json", "{ }"}}), "ok");
    EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "three");
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));
}

TEST_F (PersistenceAdapterTest, StoredTextIsUtf8WithCrLfAndNoByteOrderMark)
{
    struct Case
    {
        const char* text;
        std::vector<uint8_t> bytes;
    };
    // A lone line feed becomes CR LF, so the 3 bytes of "a\nb" are stored as 4, while a CR LF
    // already there must not grow a second CR.
    const Case cases[] = {
        {"a\nb", {'a', 0x0d, 0x0a, 'b'}},
        {"a\r\nb", {'a', 0x0d, 0x0a, 'b'}},
        {"\n\n", {0x0d, 0x0a, 0x0d, 0x0a}},
        {"\xc3\xa9\n", {0xc3, 0xa9, 0x0d, 0x0a}},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ (save ({{"t.bmjson", juce::String::fromUTF8 (c.text)}}), "ok");
        // Checked as bytes, because reading it back as a String would drop a byte-order mark
        // unnoticed.
        const auto bytes = bytesOf (root().getChildFile ("t.bmjson"));
        EXPECT_EQ (std::vector<uint8_t> ((const uint8_t*) bytes.getData(), (const uint8_t*) bytes.getData() + bytes.getSize()),
                   c.bytes)
            << c.text;
    }
}

TEST_F (PersistenceAdapterTest, APublishThatFailsPutsEveryOldFileBack)
{
    ASSERT_EQ (save ({{"a.bmjson", "old a"}, {"c.bmjson", "old c"}}), "ok");
    // The target "b" is taken by a folder with a file in it: renaming over it fails.
    ASSERT_TRUE (root().getChildFile ("b.bmjson/inside").create().wasOk());

    // Files are published in list order, so a is already new when b fails and has to come back
    // from its backup. c still has its old text to keep, and d, which had no old file, must not
    // exist afterwards.
    EXPECT_EQ (save ({{"a.bmjson", "new a"}, {"b.bmjson", "new b"}, {"c.bmjson", "new c"}, {"d.bmjson", "new d"}}),
               "Failed to publish staged file: " + root().getChildFile ("b.bmjson").getFullPathName());
    EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "old a");
    EXPECT_EQ (root().getChildFile ("c.bmjson").loadFileAsString(), "old c");
    EXPECT_TRUE (root().getChildFile ("b.bmjson/inside").existsAsFile());
    EXPECT_FALSE (root().getChildFile ("d.bmjson").exists());
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));
}

TEST_F (PersistenceAdapterTest, ARollbackThatCannotRestoreKeepsTheBackupsForRecovery)
{
    ASSERT_EQ (save ({{"a.bmjson", "old a"}, {"b.bmjson", "old b"}}), "ok");
    // The second publish fails, and so does putting back a's backup.
    PersistenceAdapter::setStepHookForTesting ([] (PersistenceAdapter::CommitStep step, int index)
                                               { return ! ((step == PersistenceAdapter::CommitStep::published && index == 1)
                                                           || step == PersistenceAdapter::CommitStep::rollback); });
    // The hook above returns false to make a step fail: index 1 is b, counted from 0, so a is
    // published, b is not, and then each rollback step fails as well. The caller hears of the
    // failed publish and not of the failed rollback.
    EXPECT_EQ (save ({{"a.bmjson", "new a"}, {"b.bmjson", "new b"}}),
               "Failed to publish staged file: " + root().getChildFile ("b.bmjson").getFullPathName());
    EXPECT_EQ (transactionFolders().size(), 3); // backup, draft with its rollback journal, lock

    // The next save (or load) completes the rollback first.
    PersistenceAdapter::setStepHookForTesting (nullptr);
    PersistenceAdapter::ReadAccess access;
    // Opening the root for reading is enough to finish the rollback, so a reader does not get to
    // see the new a beside the old b.
    ASSERT_TRUE (adapter.prepareRootForReading (root(), access));
    EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "old a");
    EXPECT_EQ (root().getChildFile ("b.bmjson").loadFileAsString(), "old b");
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));
}

TEST_F (PersistenceAdapterTest, StagingChecksTheTransactionAndTheTarget)
{
    PersistenceAdapter::DraftTransaction transaction;
    ASSERT_TRUE (adapter.beginDraftTransaction (root(), transaction));
    // The draft and backup folders of one transaction share an id of 32 lower-case hex digits.
    // Recovery leaves a folder without such an id alone, as a later test shows.
    EXPECT_EQ (transaction.draftDir.getParentDirectory(), root().getChildFile (".bm"));
    const auto id = transaction.draftDir.getFileName().fromFirstOccurrenceOf ("draft-", false, false);
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef"));
    EXPECT_EQ (transaction.backupDir.getFileName(), "backup-" + id);

    PersistenceAdapter::StagedWrite write;
    juce::String error;
    // Four ways to be outside: a file beside the root, one in another folder, the root itself, and
    // a file in ".bm", which lies below the root but belongs to the transactions.
    for (const auto& outside : {folder.getChildFile ("Project/x.bmjson"), folder.getChildFile ("elsewhere/x"), root(),
                                root().getChildFile (".bm/lock")})
    {
        EXPECT_FALSE (adapter.stageTextWrite (transaction, outside, "x", write, &error)) << outside.getFullPathName();
        EXPECT_EQ (error, "Target file must be inside transaction root");
    }
    EXPECT_FALSE (folder.getChildFile ("Project/x.bmjson").exists());
    // Seen from the root, Project/x.bmjson is "../x.bmjson"; the same relative path taken from the
    // draft would land in ".bm".
    EXPECT_FALSE (transaction.draftDir.getChildFile ("../x.bmjson").exists());

    ASSERT_TRUE (adapter.stageTextWrite (transaction, root().getChildFile ("s/x.bmjson"), "x", write, &error));
    // A staged file keeps the path its target has below the root, subfolders included.
    EXPECT_EQ (write.staged, transaction.draftDir.getChildFile ("s/x.bmjson"));

    // Put together by hand with a draft folder that was never created; staging has to refuse it
    // rather than write there.
    PersistenceAdapter::DraftTransaction gone {root(), root().getChildFile (".bm/draft-none"), {}, {}};
    EXPECT_FALSE (adapter.stageTextWrite (gone, root().getChildFile ("x"), "x", write, &error));
    EXPECT_EQ (error, "Invalid draft transaction directory");

    // A missing staged file fails before anything moves, and the failed save leaves no folders.
    ASSERT_TRUE (write.staged.deleteFile());
    EXPECT_FALSE (adapter.commitStagedWrites (transaction, {write}, &error));
    EXPECT_EQ (error, "Missing staged draft file: " + write.staged.getFullPathName());
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));

    // An empty list removes the transaction's folders and succeeds.
    ASSERT_TRUE (adapter.beginDraftTransaction (root(), transaction));
    EXPECT_TRUE (adapter.commitStagedWrites (transaction, {}, &error));
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));
}

TEST_F (PersistenceAdapterTest, OneTransactionAtATimePerRoot)
{
    PersistenceAdapter::DraftTransaction first, second;
    juce::String error;
    ASSERT_TRUE (adapter.beginDraftTransaction (root(), first));
    // The same adapter asks twice, so the lock must also keep out a second transaction in its own
    // process.
    EXPECT_FALSE (adapter.beginDraftTransaction (root(), second, &error));
    EXPECT_EQ (error, "Persistence root is locked by another process: " + root().getFullPathName());

    EXPECT_TRUE (adapter.commitStagedWrites (first, {}));
    EXPECT_TRUE (adapter.beginDraftTransaction (root(), second)); // the commit released the lock
}

TEST_F (PersistenceAdapterTest, RecoveryDiscardsTransactionsThatNeverReachedTheirJournal)
{
    ASSERT_EQ (save ({{"a.bmjson", "old"}}), "ok");

    // An abandoned save: staged, maybe linked, no journal.
    PersistenceAdapter::DraftTransaction abandoned;
    ASSERT_TRUE (adapter.beginDraftTransaction (root(), abandoned));
    PersistenceAdapter::StagedWrite write;
    ASSERT_TRUE (adapter.stageTextWrite (abandoned, root().getChildFile ("a.bmjson"), "new", write));
    // Dropping only the lock leaves the folders behind as an ended process would, and lets the
    // recovery below lock the root.
    abandoned.lock.reset();
    const auto orphanBackup = root().getChildFile (".bm/backup-0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (orphanBackup.createDirectory().wasOk());
    // Its name has no 32-digit id, so recovery must not take it for one of its own.
    const auto foreign = root().getChildFile (".bm/draft-not-ours");
    ASSERT_TRUE (foreign.createDirectory().wasOk());

    for (int pass = 0; pass < 2; ++pass) // idempotent
    {
        EXPECT_TRUE (adapter.recoverInterruptedTransactions (root()));
        EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "old");
        EXPECT_EQ (transactionFolders(), juce::StringArray ({"draft-not-ours", "lock"}));
    }
}

// A project folder comes from anywhere: links inside it must never lead a save or a
// recovery to create, replace or delete a file outside it.
TEST_F (PersistenceAdapterTest, LinksInsideTheProjectNeverLeadOutside)
{
    // A normal save first, so that the root, ".bm" and the lock file exist to be replaced.
    ASSERT_EQ (save ({{"a.bmjson", "old"}}), "ok");
    const auto outside = folder.getChildFile ("outside");
    ASSERT_TRUE (outside.createDirectory().wasOk());
    const auto transactional = root().getChildFile (".bm");
    const auto lock = transactional.getChildFile ("lock");
    PersistenceAdapter::DraftTransaction transaction;
    PersistenceAdapter::ReadAccess access;
    juce::String error;

    // ".bm/lock" as a link: opening it would create the file it points to.
    ASSERT_TRUE (lock.deleteFile());
    // createSymbolicLink is called on the file pointed to and takes the place of the link.
    // "planted" does not exist, so the link dangles, and opening it for writing would create the
    // file outside.
    ASSERT_TRUE (outside.getChildFile ("planted").createSymbolicLink (lock, true));
    EXPECT_FALSE (adapter.beginDraftTransaction (root(), transaction, &error));
    EXPECT_EQ (error, "Lock file is not a regular file: " + lock.getFullPathName());
    EXPECT_FALSE (adapter.prepareRootForReading (root(), access, &error));
    EXPECT_EQ (error, "Lock file is not a regular file: " + lock.getFullPathName());
    EXPECT_FALSE (outside.getChildFile ("planted").exists());

    // A folder there is not "locked by another process".
    ASSERT_TRUE (lock.deleteFile());
    ASSERT_TRUE (lock.getChildFile ("x").create().wasOk());
    EXPECT_FALSE (adapter.beginDraftTransaction (root(), transaction, &error));
    EXPECT_EQ (error, "Lock file is not a regular file: " + lock.getFullPathName());

    // ".bm" as a link would put the lock, the drafts and the backups outside.
    ASSERT_TRUE (transactional.deleteRecursively());
    ASSERT_TRUE (outside.createSymbolicLink (transactional, true));
    EXPECT_FALSE (adapter.beginDraftTransaction (root(), transaction, &error));
    EXPECT_EQ (error, "Transactional root must be a real folder. Folder is a symbolic link: "
                          + transactional.getFullPathName());
    EXPECT_FALSE (adapter.prepareRootForReading (root(), access, &error));
    EXPECT_TRUE (error.startsWith ("Transactional root must be a real folder.")) << error;
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A target under a linked folder is refused before anything is written there.
    ASSERT_TRUE (transactional.deleteFile());
    ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("sub"), true));
    EXPECT_EQ (save ({{"sub/x.bmjson", "new"}}),
               "A symbolic link lies on the path of a project file: " + root().getChildFile ("sub/x.bmjson").getFullPathName());
    EXPECT_EQ (outside.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (transactionFolders(), juce::StringArray ("lock")) << transactionFolders().joinIntoString (",");
}

TEST_F (PersistenceAdapterTest, RecoveryNeverFollowsALinkOutOfTheProject)
{
    const auto outside = folder.getChildFile ("outside");
    // Has the name the targets use, so that "sub/x.bmjson" behind a link named sub, or "x.bmjson"
    // in a linked draft, is this very file.
    const auto precious = outside.getChildFile ("x.bmjson");
    const juce::String id ("0123456789abcdef0123456789abcdef");
    const auto draft = root().getChildFile (".bm/draft-" + id);
    const auto backup = root().getChildFile (".bm/backup-" + id);
    // Makes a journal with a single record that claims no backup. In the cases below "forward"
    // asks recovery to move the draft to its target, and "rollback" to delete the target, as there
    // is no old file to put back.
    const auto journal = [] (const char* state, const char* target)
    { return juce::String ("{\"state\": \"") + state + "\", \"records\": [{\"target\": \"" + target + "\", \"backup\": false}]}"; };

    const auto linkedSub = "A symbolic link lies on the path of a project file: "
                           + root().getChildFile ("sub/x.bmjson").getFullPathName();

    // craft runs on the freshly saved project of its case and plants the links and folders that
    // recovery then meets. error is what recovery must report; a save reports the same text behind
    // its own prefix.
    struct Case
    {
        const char* what;
        std::function<void()> craft;
        juce::String error;
        const char* outsideAfter; // x.bmjson outside, or "-" for none
    };
    const Case cases[] = {
        {"a forward journal would overwrite a file under a linked folder",
         [&] {
             ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("sub"), true));
             put (draft.getChildFile ("journal"), journal ("forward", "sub/x.bmjson"));
             put (draft.getChildFile ("sub/x.bmjson"), "draft");
         },
         linkedSub, "precious"},
        {"a rollback journal would delete a file under a linked folder",
         [&] {
             ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("sub"), true));
             put (draft.getChildFile ("journal"), journal ("rollback", "sub/x.bmjson"));
         },
         linkedSub, "precious"},
        {"a linked draft would move an outside file into the project",
         [&] {
             // Written in the outside folder, which the link then makes the draft: recovery would
             // find this journal there and take the outside x.bmjson for the staged file.
             put (outside.getChildFile ("journal"), journal ("forward", "x.bmjson"));
             ASSERT_TRUE (outside.createSymbolicLink (draft, true));
         },
         "Transaction folder must be a real folder. Folder is a symbolic link: " + draft.getFullPathName(), "precious"},
        {"a linked orphan backup would move an outside file into the project",
         [&] { ASSERT_TRUE (outside.createSymbolicLink (backup, true)); },
         "Backup folder must be a real folder. Folder is a symbolic link: " + backup.getFullPathName(), "precious"},
        {"a backup put back under a linked folder would land outside",
         [&] {
             // The outside file has to be gone here, since recovery leaves a target that is still
             // in place alone and would not try to move the backup.
             ASSERT_TRUE (precious.deleteFile());
             ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("sub"), true));
             put (backup.getChildFile ("sub/x.bmjson"), "backed up");
             ASSERT_TRUE (draft.createDirectory().wasOk());
         },
         linkedSub, "-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a new root and outside folder, as links and journals of the case
        // before would decide the result otherwise.
        ASSERT_TRUE (root().deleteRecursively() && outside.deleteRecursively());
        ASSERT_EQ (save ({{"a.bmjson", "old"}}), "ok");
        put (precious, "precious");
        c.craft();

        juce::String error;
        EXPECT_FALSE (adapter.recoverInterruptedTransactions (root(), &error));
        EXPECT_EQ (error, c.error);
        // A save recovers first and stops when that fails, so a keeps its old text.
        EXPECT_EQ (save ({{"a.bmjson", "new"}}), "An interrupted save could not be recovered: " + c.error);
        EXPECT_EQ (precious.existsAsFile() ? precious.loadFileAsString() : "-", c.outsideAfter);
        EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "old");
    }
}

TEST_F (PersistenceAdapterTest, ASaveWaitsForAnUnfinishedTransactionToBeRecovered)
{
    ASSERT_EQ (save ({{"a.bmjson", "old a"}, {"b.bmjson", "old b"}}), "ok");
    // A failed publish whose rollback cannot put a's backup back either.
    PersistenceAdapter::setStepHookForTesting ([] (PersistenceAdapter::CommitStep step, int index)
                                               { return ! ((step == PersistenceAdapter::CommitStep::published && index == 1)
                                                           || step == PersistenceAdapter::CommitStep::rollback); });
    ASSERT_NE (save ({{"a.bmjson", "new a"}, {"b.bmjson", "new b"}}), "ok");

    // While the rollback still fails, a new save would publish over the unfinished one, whose
    // later rollback would then put the old files back over the newer ones.
    PersistenceAdapter::setStepHookForTesting ([] (PersistenceAdapter::CommitStep step, int)
                                               { return step != PersistenceAdapter::CommitStep::rollback; });
    // Publishing would work again with the hook above, so only the failed recovery can stop this
    // save. The message is compared up to "backup-", because the id after it is not known here.
    const auto error = save ({{"a.bmjson", "newer a"}, {"b.bmjson", "newer b"}});
    EXPECT_TRUE (error.startsWith ("An interrupted save could not be recovered: Failed to restore backups: "
                                   + root().getChildFile (".bm/backup-").getFullPathName()))
        << error;
    EXPECT_EQ (transactionFolders().size(), 3); // the unfinished transaction, nothing new

    PersistenceAdapter::setStepHookForTesting (nullptr);
    // With the hook gone the same save first completes the rollback to the old texts and then
    // publishes the newer ones.
    EXPECT_EQ (save ({{"a.bmjson", "newer a"}, {"b.bmjson", "newer b"}}), "ok");
    // Another recovery must find nothing left to undo, or it would put old texts over the newer
    // ones.
    EXPECT_TRUE (adapter.recoverInterruptedTransactions (root()));
    EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "newer a");
    EXPECT_EQ (root().getChildFile ("b.bmjson").loadFileAsString(), "newer b");
}

// A save interrupted while it moved its targets aside leaves the only copy of those files
// in its backup folder: a recovery puts them back before it deletes anything.
TEST_F (PersistenceAdapterTest, RecoveryPutsBackTheOnlyCopyBeforeDeleting)
{
    const juce::String id ("0123456789abcdef0123456789abcdef");
    // Both forms of leftover have to end with the same files, since in either case the backup
    // holds the only copy of a and b.
    for (const bool withDraft : {true, false})
    {
        SCOPED_TRACE (withDraft ? "a draft without its journal" : "a backup folder without its draft");
        ASSERT_TRUE (root().deleteRecursively());
        ASSERT_EQ (save ({{"a.bmjson", "a"}, {"sub/b.bmjson", "b"}, {"c.bmjson", "c"}}), "ok");

        const auto backup = root().getChildFile (".bm/backup-" + id);
        // Moves the targets aside by hand, each to the same relative path in the backup folder,
        // which is how recovery can tell where it belongs.
        for (const auto* moved : {"a.bmjson", "sub/b.bmjson"})
        {
            ASSERT_TRUE (backup.getChildFile (moved).getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (root().getChildFile (moved).moveFileTo (backup.getChildFile (moved)));
        }
        ASSERT_TRUE (root().getChildFile ("sub").deleteRecursively()); // its parent may be gone too
        // A target still in place is newer than its backup and stays.
        put (backup.getChildFile ("c.bmjson"), "older c");
        // put creates the draft folder along with the file. No journal is written, so the staged
        // text counts as never published and is dropped.
        if (withDraft)
            put (root().getChildFile (".bm/draft-" + id + "/c.bmjson"), "staged c");

        EXPECT_TRUE (adapter.recoverInterruptedTransactions (root()));
        EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "a");
        EXPECT_EQ (root().getChildFile ("sub/b.bmjson").loadFileAsString(), "b");
        EXPECT_EQ (root().getChildFile ("c.bmjson").loadFileAsString(), "c");
        EXPECT_EQ (transactionFolders(), juce::StringArray ("lock"));
    }
}

TEST_F (PersistenceAdapterTest, ReadingFiles)
{
    // The starting value shows whether a failed read touches the text: a missing file leaves it as
    // it was, an empty file sets it to an empty text.
    juce::String text = "unchanged", error;
    const auto missing = folder.getChildFile ("missing.json");
    EXPECT_FALSE (adapter.readTextFile (missing, text, &error));
    EXPECT_EQ (error, "Missing file: " + missing.getFullPathName());
    EXPECT_EQ (text, "unchanged");

    const auto empty = folder.getChildFile ("empty.json");
    ASSERT_TRUE (empty.create().wasOk());
    EXPECT_FALSE (adapter.readTextFile (empty, text, &error));
    EXPECT_EQ (error, "File is empty: " + empty.getFullPathName());
    EXPECT_EQ (text, "") << "an empty file reads as an empty text";
    text = "unchanged";

    EXPECT_FALSE (adapter.readTextFile (folder.getFolder(), text, &error)); // a folder is no file
    EXPECT_TRUE (error.startsWith ("Missing file: "));

    const auto file = folder.getChildFile ("ok.json");
    // write turns the line feed into CR LF, and the read hands back what is stored, so the text
    // ends in CR LF below.
    ASSERT_TRUE (PersistedTextFile::write (file, juce::String::fromUTF8 ("{\"n\": \"\xc3\xa9\"}\n")));
    EXPECT_TRUE (adapter.readTextFile (file, text, &error));
    EXPECT_EQ (text, juce::String::fromUTF8 ("{\"n\": \"\xc3\xa9\"}\r\n"));
}

// Buckets are read with read(2): a file system that cannot map files (here /proc, whose
// files also report no size) is read all the same, to the end of the data.
TEST_F (PersistenceAdapterTest, BytesAreReadWithoutMappingTheFile)
{
    juce::MemoryBlock bytes;
    juce::String error;
    ASSERT_TRUE (adapter.readTextFileBytes (juce::File ("/proc/self/status"), bytes, &error)) << error;
    EXPECT_TRUE (bytes.toString().startsWith ("Name:"));
    EXPECT_TRUE (bytes.toString().contains ("\nPid:")) << "read to the end of the data";

    const auto file = folder.getChildFile ("bucket.bmjson");
    ASSERT_TRUE (file.replaceWithText ("{\"a\": 1}"));
    // The text is 8 bytes long. A limit of 7 refuses it and a limit of 8 takes it, so the limit
    // itself is still allowed.
    EXPECT_FALSE (adapter.readTextFileBytes (file, bytes, &error, 7));
    EXPECT_EQ (error, "File is too large: " + file.getFullPathName());
    EXPECT_EQ (bytes.getSize(), 0u);
    ASSERT_TRUE (adapter.readTextFileBytes (file, bytes, &error, 8)) << error;
    EXPECT_EQ (bytes.toString(), "{\"a\": 1}");

    // The length is given because the data starts with a NUL. Text ends at the first NUL, so these
    // three bytes count as empty.
    ASSERT_TRUE (file.replaceWithData ("\0{}", 3));
    EXPECT_FALSE (adapter.readTextFileBytes (file, bytes, &error));
    EXPECT_EQ (error, "File is empty: " + file.getFullPathName());

    // A byte-order mark and nothing else is an empty text, read within its three bytes (the
    // framework's own conversion reads a fourth, which the sanitizer reports).
    ASSERT_TRUE (file.replaceWithData ("\xef\xbb\xbf", 3));
    EXPECT_FALSE (adapter.readTextFileBytes (file, bytes, &error));
    EXPECT_EQ (error, "File is empty: " + file.getFullPathName());
    juce::String text;
    EXPECT_FALSE (adapter.readTextFile (file, text, &error));
    EXPECT_EQ (error, "File is empty: " + file.getFullPathName());
    EXPECT_EQ (GuardedJsonReader::parseBytes ("\xef\xbb\xbf", 3), std::nullopt);
    EXPECT_TRUE (PersistedTextFile::isEmptyText (juce::MemoryBlock ("\xef\xbb\xbf", 3))); // exactly three bytes
}

// The journal is read while the root's lock is held: a FIFO or a link in its place must not
// stall every later save and open, nor be taken as a journal.
TEST_F (PersistenceAdapterTest, RecoveryRefusesAJournalThatIsNoRegularFile)
{
    ASSERT_EQ (save ({{"a.bmjson", "old"}}), "ok");
    // The name carries a well-formed id, so that recovery takes the folder for a draft and looks
    // for its journal.
    const auto draft = root().getChildFile (".bm/draft-0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (draft.createDirectory().wasOk());
    const auto journal = draft.getChildFile ("journal");
    const auto realJournal = folder.getChildFile ("journal-elsewhere");
    // A readable journal with nothing to undo: the refusal below has to come from the link that
    // leads to it, not from what it says.
    ASSERT_TRUE (realJournal.replaceWithText ("{\"state\": \"rollback\", \"records\": []}"));

    for (const bool fifoJournal : {true, false})
    {
        // Stays null in the round with the link, which is why it is checked before blockedAReader
        // is asked.
        std::unique_ptr<test::FifoTrap> fifo;
        if (fifoJournal)
        {
            fifo = std::make_unique<test::FifoTrap> (journal);
            ASSERT_TRUE (fifo->isReady());
        }
        else
            ASSERT_TRUE (realJournal.createSymbolicLink (journal, true));

        juce::String error;
        EXPECT_FALSE (adapter.recoverInterruptedTransactions (root(), &error));
        EXPECT_EQ (error, "Unreadable transaction journal: " + journal.getFullPathName());
        EXPECT_FALSE (fifo != nullptr && fifo->blockedAReader()) << "recovery waited on a FIFO";
        EXPECT_TRUE (draft.isDirectory()) << "nothing is deleted on a guess";
        EXPECT_EQ (root().getChildFile ("a.bmjson").loadFileAsString(), "old");
        // The trap is destroyed before its path is cleared for the next round. In the round with
        // the link, deleteFile removes the link and not the journal it points to.
        fifo.reset();
        ASSERT_TRUE (journal.deleteFile());
    }
}

TEST_F (PersistenceAdapterTest, CheckedWritesKeepTheOldFileWhenTheyFail)
{
    const auto file = folder.getChildFile ("list.txt");
    ASSERT_TRUE (PersistedTextFile::write (file, "old"));
    // A target that is a folder with contents cannot be replaced; nothing half-written stays.
    const auto blocked = folder.getChildFile ("blocked");
    ASSERT_TRUE (blocked.getChildFile ("x").create().wasOk());
    EXPECT_FALSE (PersistedTextFile::write (blocked, "new"));
    // Missing parent folders make the write fail; it does not create them.
    EXPECT_FALSE (PersistedTextFile::write (folder.getChildFile ("no/such/folder/x"), "new"));
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0);
}

// A streamed text is written as it is made: a producer or a write that fails part-way must
// leave the old file and no temporary file, and a staged stream fails the whole save.
TEST_F (PersistenceAdapterTest, StreamedWritesPublishAllOrNothing)
{
    const auto file = folder.getChildFile ("bucket.bmjson");
    ASSERT_TRUE (PersistedTextFile::write (file, "old"));
    // Makes a producer that hands "piece 0", "piece 1" and so on to the sink and, with failLast,
    // reports failure only after the last one. A piece the sink refuses ends it at once.
    const auto pieces = [] (int count, bool failLast)
    {
        // Captured by value, as the parameters are gone by the time the producer runs.
        return [count, failLast] (const PersistedTextFile::Sink& sink)
        {
            for (int i = 0; i < count; ++i)
                if (! sink ("piece " + std::to_string (i) + "\r\n"))
                    return false;
            return ! failLast;
        };
    };

    // All three pieces have gone to the sink when the producer fails, so the old file may only be
    // replaced after it has returned true.
    EXPECT_FALSE (PersistedTextFile::writeStreamed (file, pieces (3, true)));
    EXPECT_EQ (file.loadFileAsString(), "old");
    EXPECT_FALSE (PersistedTextFile::writeStreamed (folder.getChildFile ("no/such/folder/x"), pieces (3, false)));
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*.tmp"), 0);

    ASSERT_TRUE (PersistedTextFile::writeStreamed (file, pieces (3, false)));
    EXPECT_EQ (file.loadFileAsString(), "piece 0\r\npiece 1\r\npiece 2\r\n");

    const auto target = root().getChildFile ("a.bmjson");
    ASSERT_EQ (save ({{"a.bmjson", "one"}}), "ok");
    PersistenceAdapter::DraftTransaction transaction;
    ASSERT_TRUE (adapter.beginDraftTransaction (root(), transaction));
    PersistenceAdapter::StagedWrite write;
    juce::String error;
    // Two pieces go to the sink before the failure, but the target keeps its text because nothing
    // is published before a commit.
    EXPECT_FALSE (adapter.stageStreamedWrite (transaction, target, pieces (2, true), write, &error));
    EXPECT_TRUE (error.startsWith ("Failed to stage draft file: ")) << error;
    EXPECT_EQ (target.loadFileAsString(), "one");
}
} // namespace
