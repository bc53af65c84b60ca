#include "Audio/WavAudioWriter.h"
#include "Model/PeakCacheManager.h"
#include "Model/ProjectSettingsDto.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/ProjectAudioService.h"
#include "Persistence/Session.h"
#include "Persistence/TemplateExporter.h"
#include "Platform/DurableFiles.h"
#include "LogCapture.h"
#include "PersistenceTestEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace persistencetest;

using test::ScopedWorkingDirectory;

class SessionTest : public ::testing::Test
{
protected:
    void TearDown() override { PeakCacheManager::get().setResolvePeakStorageTargetFn ({}); }

    /** A saved project in the folder (its "exports" child when that is the name). */
    void writeProject (const juce::File& root)
    {
        PersistenceService service;
        juce::String error;
        ASSERT_TRUE (service.saveEdit (*makeEveryKindEdit(), root, &error)) << error;
    }

    static juce::String bytesOf (const juce::File& folder)
    {
        juce::String all;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            all << entry.getFile().getFullPathName() << "=" << entry.getFile().loadFileAsString() << "\n";
        return all;
    }

    test::TemporaryFolder folder;
};

TEST_F (SessionTest, SavesWhereTheProjectWasOpened)
{
    const auto p = folder.getChildFile ("P/exports");
    const auto q = folder.getChildFile ("Q");
    writeProject (p);
    writeProject (q);
    const auto bmk = folder.getChildFile ("R/Film.bmk");
    writeProject (bmk.getParentDirectory());
    ASSERT_TRUE (bmk.getSiblingFile ("brindlemoor.manifest.json").copyFileTo (bmk));
    writeProject (bmk.getParentDirectory()); // the copy is older than the root's manifest now
    const auto lone = folder.getChildFile ("S/Lone.bmk"); // a copy beside no manifest at all
    writeProject (lone.getParentDirectory());
    ASSERT_TRUE (lone.getSiblingFile ("brindlemoor.manifest.json").moveFileTo (lone));

    const struct
    {
        juce::File entry, root, base;
    } cases[] = {{p.getChildFile ("brindlemoor.manifest.json"), p, p.getParentDirectory()},
                 {q.getChildFile ("brindlemoor.manifest.json"), q, q},
                 {q, q, q},
                 {bmk, bmk.getParentDirectory(), bmk.getParentDirectory()},
                 {lone, lone.getParentDirectory(), lone.getParentDirectory()}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.entry.getFullPathName());
        Session session;
        ASSERT_TRUE (session.initFromFile (c.entry)) << session.getLastLoadDiagnostic();
        EXPECT_EQ (session.getBaseWorkingDirectory(), c.base);
        EXPECT_EQ (session.getExportDirectory(), c.root);
        for (const auto* name : {"Reel 2", "Reel 3"})
        {
            session.getEdit().getEditState().getProjectSettings().setProjectName (name);
            ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
            EXPECT_EQ (session.getEdit().getWorkingDirectory(), c.base.getFullPathName());

            // Opening the same entry again shows what was saved.
            Session reopened;
            ASSERT_TRUE (reopened.initFromFile (c.entry)) << reopened.getLastLoadDiagnostic();
            EXPECT_EQ (reopened.getEdit().getEditState().getProjectSettings().getProjectName(), name);
        }
        if (c.root != p)
            EXPECT_FALSE (c.root.getChildFile ("exports").exists()) << "nothing saved beside the opened project";
    }
}

TEST_F (SessionTest, SavesOnlyOverTheProjectItHolds)
{
    const auto a = folder.getChildFile ("A");
    const auto b = folder.getChildFile ("B");
    writeProject (a.getChildFile ("exports"));
    writeProject (b.getChildFile ("exports"));
    ASSERT_TRUE (b.getChildFile ("exports/session_core.bmjson").replaceWithText ("{\"schemaVersion\": 2}"));
    const auto aBefore = bytesOf (a);
    const auto refusal = "Refusing to save into " + a.getChildFile ("exports").getFullPathName()
                         + ": it holds files of a project this session did not open";
    const juce::String noProject ("No project is open, so there is nowhere to save. Create or open a project in the Project Manager first.");

    // Started inside project A, the user opens broken project B: the session keeps what it
    // had (nothing), says why a save cannot happen, and once the shell starts empty a save
    // still has nowhere to go: the working directory is never taken for a project.
    const ScopedWorkingDirectory cwd (a);
    Session session;
    EXPECT_FALSE (session.initFromFile (b.getChildFile ("exports")));
    EXPECT_FALSE (session.save());
    EXPECT_EQ (session.getLastSaveDiagnostic(), noProject);
    session.initEmpty();
    EXPECT_FALSE (session.save());
    EXPECT_EQ (session.getLastSaveDiagnostic(), noProject);
    EXPECT_EQ (bytesOf (a), aBefore);

    // Nor is a new project made over an existing one, even one whose manifest has no id.
    const auto legacyManifest = a.getChildFile ("exports/brindlemoor.manifest.json");
    ASSERT_TRUE (legacyManifest.replaceWithText (
        legacyManifest.loadFileAsString().replace ("\"projectId\"", "\"x\"").replace ("\"generation\"", "\"y\"")));
    const auto legacyBefore = bytesOf (a);
    Session fresh;
    fresh.initEmpty();
    fresh.setProjectDirectory (a);
    EXPECT_FALSE (fresh.save());
    EXPECT_EQ (fresh.getLastSaveDiagnostic(), refusal);
    EXPECT_EQ (bytesOf (a), legacyBefore);

    // The session that opened that older project saves it, and the manifest gains an id.
    ASSERT_TRUE (session.initFromFile (a.getChildFile ("exports"))) << session.getLastLoadDiagnostic();
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    const auto saved = juce::JSON::parse (legacyManifest.loadFileAsString());
    EXPECT_EQ (saved.getProperty ("projectId", {}).toString().length(), 32);
    EXPECT_EQ ((int) saved.getProperty ("generation", {}), 1);

    // A failed open keeps the edit and the project it replaced: saves still go to A.
    const auto held = session.getEditShared();
    EXPECT_FALSE (session.initFromFile (b.getChildFile ("exports")));
    EXPECT_EQ (session.getEditShared(), held);
    EXPECT_EQ (session.getProjectFile(), legacyManifest);
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    EXPECT_EQ ((int) juce::JSON::parse (legacyManifest.loadFileAsString()).getProperty ("generation", {}), 2);
}

TEST_F (SessionTest, ASaveAfterAnotherProgramSavedChangesNothing)
{
    const auto root = folder.getChildFile ("Shared/exports");
    writeProject (root);
    Session first, second;
    ASSERT_TRUE (first.initFromFile (root)) << first.getLastLoadDiagnostic();
    ASSERT_TRUE (second.initFromFile (root)) << second.getLastLoadDiagnostic();

    first.getEdit().getEditState().getProjectSettings().setProjectName ("First");
    ASSERT_TRUE (first.save()) << first.getLastSaveDiagnostic();
    ASSERT_TRUE (first.save()) << "its own last save moved the generation: " << first.getLastSaveDiagnostic();
    const auto afterFirst = bytesOf (root.getParentDirectory());

    const juce::String changed ("The project was changed by another program since it was opened");
    LogCapture log;
    second.getEdit().getEditState().getProjectSettings().setProjectName ("Second");
    EXPECT_FALSE (second.save());
    EXPECT_EQ (second.getLastSaveDiagnostic(), changed);
    EXPECT_EQ (log.count ("Session save failed: " + changed), 1);
    EXPECT_EQ (bytesOf (root.getParentDirectory()), afterFirst) << "no byte written, no draft left";
    EXPECT_EQ (root.getChildFile (".bm").getNumberOfChildFiles (juce::File::findDirectories), 0);

    // A program that saves without looking still bumps the generation; so does a manifest
    // put back by hand.
    PersistenceService other;
    ASSERT_TRUE (other.saveEdit (*makeEveryKindEdit(), root));
    EXPECT_FALSE (first.save());
    EXPECT_EQ (first.getLastSaveDiagnostic(), changed);

    // Reopened, the session saves again.
    ASSERT_TRUE (second.initFromFile (root)) << second.getLastLoadDiagnostic();
    EXPECT_TRUE (second.save()) << second.getLastSaveDiagnostic();
}

//==============================================================================
// A copy of the program holds the project it has open, so that another copy opening it is
// told: the lock (".bm/open.lock" in the persistence root, the same name for every copy) is
// refused to any other holder until the session lets the project go.

/** Whether another copy (any other holder of the root's lock) would find the project held. */
bool heldOpen (const juce::File& root)
{
    platform::ExclusiveFileLock otherCopy;
    return otherCopy.tryAcquire (root.getChildFile (".bm/open.lock"))
           == platform::ExclusiveFileLock::Attempt::heldElsewhere;
}

TEST_F (SessionTest, AProjectIsHeldOpenFromItsOpenOrFirstSaveUntilTheSessionLetsItGo)
{
    const auto a = folder.getChildFile ("A/exports");
    const auto b = folder.getChildFile ("B/exports");
    writeProject (a);
    writeProject (b);
    const auto templateFile = folder.getChildFile ("Film.bmtemplate");
    ASSERT_TRUE (TemplateExporter::exportTemplate (*makeEveryKindEdit(), templateFile, "Film", false));

    struct Case
    {
        const char* what;
        std::function<void (std::unique_ptr<Session>&)> letGo;
        juce::File heldAfter; // the project held once A is let go, if any
    };
    const Case cases[] = {
        {"a new empty project", [] (auto& session) { session->initEmpty(); }, {}},
        {"a new project from a template", [&] (auto& session) { session->initFromTemplate (templateFile, {}); }, {}},
        {"another project opened",
         [&] (auto& session) { ASSERT_TRUE (session->initFromFile (b)) << session->getLastLoadDiagnostic(); },
         b},
        {"the session closed", [] (auto& session) { session.reset(); }, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto session = std::make_unique<Session>();
        ASSERT_TRUE (session->initFromFile (a)) << session->getLastLoadDiagnostic();
        EXPECT_TRUE (heldOpen (a));
        EXPECT_FALSE (heldOpen (b));
        EXPECT_FALSE (session->initFromFile (folder.getChildFile ("missing"))) << "a failed open keeps what was held";
        EXPECT_TRUE (heldOpen (a));
        ASSERT_TRUE (session->save()) << session->getLastSaveDiagnostic();
        EXPECT_TRUE (heldOpen (a));

        c.letGo (session);
        EXPECT_FALSE (heldOpen (a));
        EXPECT_EQ (heldOpen (b), c.heldAfter == b);
    }

    // Sessions of one process share the lock: the second open of a project is not another
    // copy's, and the project stays held until the last of them lets it go.
    Session first, second;
    ASSERT_TRUE (first.initFromFile (a)) << first.getLastLoadDiagnostic();
    ASSERT_TRUE (second.initFromFile (a)) << second.getLastLoadDiagnostic();
    ASSERT_TRUE (second.save()) << second.getLastSaveDiagnostic();
    first.initEmpty();
    EXPECT_TRUE (heldOpen (a));
    second.initEmpty();
    EXPECT_FALSE (heldOpen (a));

    // A new project is held from its first save on.
    const auto project = folder.getChildFile ("New/Film");
    first.setProjectDirectory (project);
    ASSERT_TRUE (first.save()) << first.getLastSaveDiagnostic();
    EXPECT_TRUE (heldOpen (project.getChildFile ("exports")));
}

// The lock never stands in the way of an open: a project another copy holds opens, and its
// saves are refused (nothing written) for as long as that copy holds it, so that copy's work
// can always be saved. Once it lets go (it quit, or died), saves go through again.
TEST_F (SessionTest, AProjectAnotherCopyHoldsOpensButItsSavesAreRefusedWhileThatCopyHoldsIt)
{
    const auto root = folder.getChildFile ("Shared/exports");
    writeProject (root);
    platform::ExclusiveFileLock otherCopy;
    ASSERT_EQ (otherCopy.tryAcquire (root.getChildFile (".bm/open.lock")), platform::ExclusiveFileLock::Attempt::acquired);

    Session session;
    ASSERT_TRUE (session.initFromFile (root)) << session.getLastLoadDiagnostic();
    session.getEdit().getEditState().getProjectSettings().setProjectName ("Here");
    const auto before = bytesOf (root.getParentDirectory());
    const juce::String refusal ("The project is open in another copy of Brindlemoor. While it is open there, only that "
                                "copy can save it. Nothing was saved here: close the project in the other copy, then "
                                "save again.");
    LogCapture log;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_FALSE (session.save());
        EXPECT_EQ (session.getLastSaveDiagnostic(), refusal);
    }
    EXPECT_EQ (log.count ("Session save failed: " + refusal), 2);
    EXPECT_EQ (bytesOf (root.getParentDirectory()), before) << "nothing written";
    EXPECT_TRUE (session.hasUnsavedChanges());

    otherCopy.release();
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    EXPECT_TRUE (heldOpen (root)) << "this session holds it now";
}

// The other copy saved and closed the project before this one, opened anyway, saved: the
// save is refused, as it would overwrite that copy's work without a word, and the lock stays
// as it was (nobody's): a copy opened next is not told that this one can save it. The work is
// kept by a save that replaces that other save, which the user asks for (the shell says what
// is replaced); it replaces only the save the refusal found, and never while another copy has
// the project open.
TEST_F (SessionTest, ASaveRefusedAfterAnotherCopySavedLeavesTheLockAndCanReplaceThatSave)
{
    const auto root = folder.getChildFile ("Shared/exports");
    writeProject (root);
    auto otherCopy = std::make_unique<platform::ExclusiveFileLock>();
    ASSERT_EQ (otherCopy->tryAcquire (root.getChildFile (".bm/open.lock")), platform::ExclusiveFileLock::Attempt::acquired);

    Session session;
    ASSERT_TRUE (session.initFromFile (root)) << session.getLastLoadDiagnostic();
    session.getEdit().getEditState().getProjectSettings().setProjectName ("Here");
    EXPECT_FALSE (session.canReplaceOtherSave());

    // The other copy saves, then quits.
    PersistenceService other;
    const auto otherSave = [&]
    {
        EXPECT_TRUE (other.saveEdit (*makeEveryKindEdit(), root));
        return bytesOf (root.getParentDirectory());
    };
    auto theirs = otherSave();
    otherCopy.reset();

    const juce::String changed ("The project was changed by another program since it was opened");
    const juce::String held ("The project is open in another copy of Brindlemoor. While it is open there, only that "
                             "copy can save it. Nothing was saved here: close the project in the other copy, then save "
                             "again.");
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        SCOPED_TRACE (attempt);
        EXPECT_FALSE (session.save());
        EXPECT_EQ (session.getLastSaveDiagnostic(), changed);
        EXPECT_FALSE (heldOpen (root)) << "a refused save leaves the lock as it was";
        EXPECT_EQ (bytesOf (root.getParentDirectory()), theirs);
        EXPECT_TRUE (session.canReplaceOtherSave());
        EXPECT_TRUE (session.hasUnsavedChanges());
    }

    // Saved elsewhere again after the refusal: the replace is refused, for it would replace a
    // save the user was not told of; the new refusal can replace that one.
    theirs = otherSave();
    EXPECT_FALSE (session.saveReplacingOtherSave());
    EXPECT_EQ (session.getLastSaveDiagnostic(), changed);
    EXPECT_EQ (bytesOf (root.getParentDirectory()), theirs);
    EXPECT_FALSE (heldOpen (root));
    EXPECT_TRUE (session.canReplaceOtherSave());

    // Another copy has the project open now: nothing is replaced, its lock stays its own.
    platform::ExclusiveFileLock thirdCopy;
    ASSERT_EQ (thirdCopy.tryAcquire (root.getChildFile (".bm/open.lock")), platform::ExclusiveFileLock::Attempt::acquired);
    EXPECT_FALSE (session.saveReplacingOtherSave());
    EXPECT_EQ (session.getLastSaveDiagnostic(), held);
    EXPECT_EQ (bytesOf (root.getParentDirectory()), theirs);
    EXPECT_FALSE (session.canReplaceOtherSave()) << "the refusal found no save to replace";
    thirdCopy.release();

    EXPECT_FALSE (session.save());
    ASSERT_TRUE (session.canReplaceOtherSave());
    ASSERT_TRUE (session.saveReplacingOtherSave()) << session.getLastSaveDiagnostic();
    EXPECT_TRUE (heldOpen (root)) << "the copy that saved holds the project";
    EXPECT_FALSE (session.hasUnsavedChanges());
    EXPECT_FALSE (session.canReplaceOtherSave());
    Session reopened;
    ASSERT_TRUE (reopened.initFromFile (root)) << reopened.getLastLoadDiagnostic();
    EXPECT_EQ (reopened.getEdit().getEditState().getProjectSettings().getProjectName(), "Here");
    reopened.initEmpty();

    session.getEdit().getEditState().getProjectSettings().setProjectName ("Here again");
    EXPECT_TRUE (session.save()) << "later saves go on as usual: " << session.getLastSaveDiagnostic();
}

// A save into a folder that cannot be written says which folder, that nothing of the project
// was changed and what to do, and all of it holds: nothing is written or left behind, the
// project still opens, and once the folder can be written the same session saves.
TEST_F (SessionTest, ASaveIntoAFolderThatCannotBeWrittenSaysWhichAndChangesNothing)
{
    const auto opened = folder.getChildFile ("Opened");
    writeProject (opened.getChildFile ("exports"));
    const auto fresh = folder.getChildFile ("Fresh");
    ASSERT_TRUE (fresh.createDirectory().wasOk());

    const struct
    {
        const char* what;
        juce::File project, readOnly;
    } cases[] = {
        {"an opened project's folder", opened, opened.getChildFile ("exports")},
        {"its transactions' folder", opened, opened.getChildFile ("exports/.bm")},
        {"a new project's folder", fresh, fresh},
    };
    const auto treeOf = [] (const juce::File& top)
    {
        juce::StringArray entries;
        for (const auto& entry : juce::RangedDirectoryIterator (top, true, "*", juce::File::findFilesAndDirectories))
            entries.add (entry.getFile().getFullPathName() + "="
                         + (entry.isDirectory() ? juce::String ("folder") : entry.getFile().loadFileAsString()));
        entries.sort (false);
        return entries.joinIntoString ("\n");
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool isNew = c.project == fresh;
        Session session;
        std::optional<test::ScopedReadOnlyFolder> readOnly;
        if (isNew)
        {
            readOnly.emplace (c.readOnly); // before the session makes anything in it
            session.initEmpty();
            session.setProjectDirectory (c.project);
        }
        else
        {
            ASSERT_TRUE (session.initFromFile (c.project.getChildFile ("exports"))) << session.getLastLoadDiagnostic();
            readOnly.emplace (c.readOnly);
        }
        if (! readOnly->isReadOnly())
            GTEST_SKIP() << "no way to make a folder read-only here";
        session.getEdit().getEditState().getProjectSettings().setProjectName ("Kept");
        const auto before = treeOf (c.project);

        LogCapture log;
        EXPECT_FALSE (session.save());
        const auto expected = "The folder " + c.readOnly.getFullPathName()
                              + " cannot be written, so the project was not saved. Nothing of the project was "
                                "changed. Make the folder writable, then save again.";
        EXPECT_EQ (session.getLastSaveDiagnostic(), expected);
        EXPECT_EQ (log.count ("Session save failed: " + expected), 1);
        EXPECT_EQ (treeOf (c.project), before) << "nothing written, nothing left behind";
        EXPECT_TRUE (session.hasUnsavedChanges());
        if (! isNew)
        {
            Session reader;
            EXPECT_TRUE (reader.initFromFile (c.project.getChildFile ("exports"))) << reader.getLastLoadDiagnostic();
        }

        readOnly.reset();
        ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
        Session reopened;
        ASSERT_TRUE (reopened.initFromFile (c.project.getChildFile ("exports"))) << reopened.getLastLoadDiagnostic();
        EXPECT_EQ (reopened.getEdit().getEditState().getProjectSettings().getProjectName(), "Kept");
    }
}

// Where the lock cannot be had for another reason, the project opens and saves as it would
// without it, and one line says so.
TEST_F (SessionTest, AProjectWhoseLockCannotBeHadOpensAndSavesWithOneLogLine)
{
    const auto root = folder.getChildFile ("Locked/exports");
    writeProject (root);
    const auto lockFile = root.getChildFile (".bm/open.lock");
    ASSERT_TRUE (lockFile.createDirectory().wasOk()); // not a file the lock can be taken on

    LogCapture log;
    Session session;
    ASSERT_TRUE (session.initFromFile (root)) << session.getLastLoadDiagnostic();
    session.getEdit().getEditState().getProjectSettings().setProjectName ("Saved");
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    EXPECT_EQ (log.count ("Session project lock unavailable: "), 1) << log.lines.joinIntoString ("\n");
    EXPECT_EQ (log.count ("Session project lock unavailable: path=" + root.getFullPathName()
                          + " reason=Lock file is not a regular file: " + lockFile.getFullPathName()),
               1);

    // A read-only project without ".bm": nowhere to put the lock, and it opens all the same.
    ASSERT_TRUE (lockFile.getParentDirectory().deleteRecursively());
    const test::ScopedReadOnlyFolder readOnly (root);
    if (! readOnly.isReadOnly())
        GTEST_SKIP() << "no way to make a folder read-only here";
    Session reader;
    ASSERT_TRUE (reader.initFromFile (root)) << reader.getLastLoadDiagnostic();
    EXPECT_EQ (log.count ("Session project lock unavailable: path=" + root.getFullPathName()
                          + " reason=Failed to create transactional root: " + root.getChildFile (".bm").getFullPathName()),
               1);
}

TEST_F (SessionTest, ANewProjectFolderIsMadeByTheFirstSave)
{
    const auto project = folder.getChildFile ("New/Film");
    Session session;
    session.initEmpty();
    session.setProjectDirectory (project);
    EXPECT_EQ (session.getBaseWorkingDirectory(), project);
    ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
    EXPECT_TRUE (project.getChildFile ("exports/brindlemoor.manifest.json").existsAsFile());
    EXPECT_TRUE (session.getProjectFile() == juce::File()) << "saving does not change the project file";
}

// Renders, recordings and the file manager find the project through the edit: a project
// knows its folder from its first minute, and an opened one the folder it lies in now.
TEST_F (SessionTest, TheEditKnowsItsProjectFolderBeforeAnySave)
{
    const auto project = folder.getChildFile ("New/Film");
    const auto templateFile = folder.getChildFile ("broken.bmtemplate");
    ASSERT_TRUE (templateFile.replaceWithText ("{"));
    for (const bool fromTemplate : {false, true})
    {
        Session session;
        if (fromTemplate)
            session.initFromTemplate (templateFile, {});
        else
            session.initEmpty();
        EXPECT_TRUE (session.getEdit().getWorkingDirectory().isEmpty()) << "no project yet";
        session.setProjectDirectory (project);
        EXPECT_EQ (session.getEdit().getWorkingDirectory(), project.getFullPathName()) << fromTemplate;
        EXPECT_FALSE (project.getChildFile ("exports/brindlemoor.manifest.json").exists()) << "nothing saved";
    }

    // Saved with one folder, moved, then opened: the stored folder is gone.
    const auto moved = folder.getChildFile ("Moved");
    writeProject (moved.getChildFile ("exports"));
    Session opened;
    ASSERT_TRUE (opened.initFromFile (moved.getChildFile ("exports"))) << opened.getLastLoadDiagnostic();
    EXPECT_EQ (opened.getEdit().getWorkingDirectory(), moved.getFullPathName()) << "not /projects/reel1";
}

// A new project's first save goes into a folder that holds no project: its "Media" may hold
// what this session made there (renders, copies it placed, a render still being written), and
// nothing else, so that another project's media without its manifest is never taken over.
TEST_F (SessionTest, AFirstSaveTakesOverOnlyTheMediaThisSessionMade)
{
    const auto writeWav = [] (const juce::File& file)
    {
        return file.getParentDirectory().createDirectory().wasOk()
               && test::writeWavFile (file, 2, 480, 48000.0,
                                      [] (int channel, juce::int64) { return channel == 0 ? 0.25f : -0.5f; });
    };
    const auto elsewhere = folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());

    struct Case
    {
        const char* name;
        std::function<void (Session&, const juce::File& media)> arrange;
        bool saves;
    };
    std::unique_ptr<WavAudioWriter> unfinished;
    const Case cases[] = {
        {"nothing in Media", [] (Session&, const juce::File& media) { ASSERT_TRUE (media.createDirectory().wasOk()); },
         true},
        {"a render noted before it was made",
         [&] (Session& session, const juce::File& media)
         {
             session.getProjectAudioService().noteMediaWritten (media.getChildFile ("r.wav"));
             ASSERT_TRUE (writeWav (media.getChildFile ("r.wav")));
         },
         true},
        {"a render still being written",
         [&] (Session& session, const juce::File& media)
         {
             ASSERT_TRUE (media.createDirectory().wasOk());
             unfinished = std::make_unique<WavAudioWriter> (
                 24, [&session] (const juce::File& file) { session.getProjectAudioService().noteMediaWritten (file); });
             ASSERT_TRUE (unfinished->start (media.getChildFile ("r.wav"), 48000.0, 2));
             ASSERT_TRUE (media.getChildFile ("r.wav.tmp").existsAsFile());
         },
         true},
        {"a copy the session placed",
         [&] (Session& session, const juce::File& media)
         {
             ASSERT_TRUE (writeWav (media.getChildFile ("copy.wav")));
             ASSERT_TRUE (session.getProjectAudioService()
                              .promoteForProject (media.getChildFile ("copy.wav"), PromoteFailurePolicy::Fail)
                              .audioFileId.isNotEmpty());
         },
         true},
        {"another project's media",
         [&] (Session& session, const juce::File& media)
         {
             session.getProjectAudioService().noteMediaWritten (media.getChildFile ("r.wav"));
             ASSERT_TRUE (writeWav (media.getChildFile ("r.wav")));
             ASSERT_TRUE (writeWav (media.getChildFile ("theirs.wav")));
         },
         false},
        {"a link out of Media",
         [&] (Session&, const juce::File& media)
         {
             ASSERT_TRUE (media.getParentDirectory().createDirectory().wasOk());
             ASSERT_TRUE (elsewhere.createSymbolicLink (media, true));
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto project = folder.getChildFile (juce::String ("New/") + c.name);
        Session session;
        session.initEmpty();
        session.setProjectDirectory (project);
        const auto media = project.getChildFile ("exports/Media/Audio Files");
        c.arrange (session, media);
        const auto before = bytesOf (project);
        EXPECT_EQ (session.save(), c.saves) << session.getLastSaveDiagnostic();
        if (! c.saves)
        {
            EXPECT_EQ (session.getLastSaveDiagnostic(), "Refusing to save into " +
                                                            project.getChildFile ("exports").getFullPathName() +
                                                            ": it holds files of a project this session did not open");
            EXPECT_EQ (bytesOf (project), before) << "a refused save writes nothing";
        }
        if (unfinished != nullptr)
        {
            EXPECT_TRUE (unfinished->finish());
            unfinished.reset();
        }
    }
}

// A session holding no project has no folder: nothing falls back to the working directory,
// and a save writes nothing and says so.
TEST_F (SessionTest, WithoutAProjectNothingIsSavedAndTheWorkingDirectoryIsNeverUsed)
{
    const auto exports = folder.getChildFile ("W/exports");
    ASSERT_TRUE (exports.createDirectory().wasOk());
    for (const auto& workingDirectory : {exports, exports.getParentDirectory()})
    {
        SCOPED_TRACE (workingDirectory.getFullPathName());
        const ScopedWorkingDirectory cwd (workingDirectory);
        Session session;
        EXPECT_FALSE (session.save()) << "no edit";
        session.initEmpty();
        EXPECT_EQ (session.getBaseWorkingDirectory(), juce::File());
        EXPECT_EQ (session.getExportDirectory(), juce::File());
        EXPECT_EQ (session.resolveBaseWorkingDirectoryFromLoadedManifest(), juce::File());

        LogCapture log;
        EXPECT_FALSE (session.save());
        EXPECT_EQ (session.getLastSaveDiagnostic(), "No project is open, so there is nowhere to save. Create or open a project in the Project Manager first.");
        EXPECT_EQ (log.count ("Session save failed: " + session.getLastSaveDiagnostic()), 1);
        EXPECT_EQ (exports.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing written";
        EXPECT_EQ (exports.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST_F (SessionTest, AFailedOpenKeepsItsDiagnosticAndNeverSavesIntoThatProject)
{
    const auto project = folder.getChildFile ("Broken");
    const auto root = project.getChildFile ("exports");
    writeProject (root);
    ASSERT_TRUE (root.getChildFile ("session_core.bmjson").replaceWithText ("{\"schemaVersion\": 2}"));
    const auto before = bytesOf (project);

    LogCapture log;
    Session session;
    EXPECT_FALSE (session.initFromFile (root));
    EXPECT_EQ (session.getLastLoadDiagnostic(), "Unsupported session_core bucket schemaVersion");
    EXPECT_EQ (log.count ("Session load failed: path=" + root.getFullPathName()
                          + " diagnostic=Unsupported session_core bucket schemaVersion"),
               1);
    EXPECT_TRUE (session.getEdit().getTracks().empty()) << "after a failed open the edit is a new empty one";

    // The shell starts empty; even with the working directory in the project, a save has
    // no project to go to and never replaces the one the user meant to open.
    session.initEmpty();
    const ScopedWorkingDirectory cwd (project);
    EXPECT_FALSE (session.save());
    EXPECT_EQ (session.getLastSaveDiagnostic(), "No project is open, so there is nowhere to save. Create or open a project in the Project Manager first.");
    EXPECT_EQ (bytesOf (project), before);
}

// An open that cannot first recover an interrupted save fails with the recovery's reason and
// touches nothing: not even the transactions it could recover.
TEST_F (SessionTest, AnOpenWhoseInterruptedSaveCannotBeRecoveredFailsAndChangesNothing)
{
    const auto project = folder.getChildFile ("Interrupted");
    const auto root = project.getChildFile ("exports");
    writeProject (root);

    // A save that was abandoned after moving the audio bucket aside: its only copy is in the
    // backup, which a recovery puts back.
    const juce::String abandoned ("11111111111111111111111111111111");
    const auto backup = root.getChildFile (".bm/backup-" + abandoned);
    ASSERT_TRUE (root.getChildFile (".bm/draft-" + abandoned).createDirectory().wasOk());
    ASSERT_TRUE (backup.createDirectory().wasOk());
    ASSERT_TRUE (root.getChildFile ("audio.bmjson").moveFileTo (backup.getChildFile ("audio.bmjson")));
    // And one whose journal cannot be read.
    const auto journal = root.getChildFile (".bm/draft-22222222222222222222222222222222/journal");
    ASSERT_TRUE (journal.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (journal.replaceWithText ("{ not a journal"));
    const auto before = bytesOf (project);

    Session session;
    EXPECT_FALSE (session.initFromFile (root));
    EXPECT_EQ (session.getLastLoadDiagnostic(),
               "An interrupted save could not be recovered: Unreadable transaction journal: " + journal.getFullPathName());
    EXPECT_EQ (bytesOf (project), before) << "nothing on disk changed";

    // Without the broken transaction the open recovers the other one and reads the project.
    ASSERT_TRUE (journal.getParentDirectory().deleteRecursively());
    ASSERT_TRUE (session.initFromFile (root)) << session.getLastLoadDiagnostic();
    EXPECT_TRUE (root.getChildFile ("audio.bmjson").existsAsFile());
    EXPECT_FALSE (backup.exists());
}

// A project on a medium that cannot be written opens as it is, unless a save was interrupted
// in it while replacing its files: that open fails the same way.
TEST_F (SessionTest, AReadOnlyProjectWithAnInterruptedSaveFailsToOpenTheSameWay)
{
    const auto root = folder.getChildFile ("ReadOnly/exports");
    writeProject (root);
    const auto draft = root.getChildFile (".bm/draft-33333333333333333333333333333333");
    ASSERT_TRUE (draft.createDirectory().wasOk());
    ASSERT_TRUE (draft.getChildFile ("journal").replaceWithText ("{\"state\": \"rollback\", \"records\": []}"));
    const auto before = bytesOf (root);
    {
        const test::ScopedReadOnlyFolder readOnly (root);
        if (! readOnly.isReadOnly())
            GTEST_SKIP() << "no way to make a folder read-only here";
        Session session;
        EXPECT_FALSE (session.initFromFile (root));
        EXPECT_EQ (session.getLastLoadDiagnostic(), "An interrupted save could not be recovered: the project's "
                                                    "folder cannot be written: " + root.getFullPathName());
    }
    EXPECT_EQ (bytesOf (root), before);

    ASSERT_TRUE (draft.deleteRecursively());
    const test::ScopedReadOnlyFolder readOnly (root);
    Session session;
    EXPECT_TRUE (session.initFromFile (root)) << session.getLastLoadDiagnostic();
}

TEST_F (SessionTest, ABmkFileStaysTheProjectFile)
{
    const auto root = folder.getChildFile ("P/exports");
    writeProject (root);
    const auto bmk = root.getChildFile ("Film.bmk");
    ASSERT_TRUE (root.getChildFile ("brindlemoor.manifest.json").copyFileTo (bmk));

    Session session;
    ASSERT_TRUE (session.initFromFile (bmk)) << session.getLastLoadDiagnostic();
    EXPECT_EQ (session.getProjectFile(), bmk);
    EXPECT_EQ (session.getExportDirectory(), root);

    Session fromFolder;
    ASSERT_TRUE (fromFolder.initFromFile (root));
    EXPECT_EQ (fromFolder.getProjectFile(), root.getChildFile ("brindlemoor.manifest.json"));
}

TEST_F (SessionTest, PeakPlacesAreInstalledWhenTheProjectDirectoryIsSet)
{
    const auto project = folder.getChildFile ("Fresh");
    Session session;
    session.initEmpty();
    const auto& peaks = session.getPersistenceService().getPeakRepository();
    EXPECT_EQ (peaks.resolveProjectPeakFilePath ("f1"), juce::File());

    session.setProjectDirectory (project);
    EXPECT_EQ (peaks.resolveProjectPeakFilePath ("f1"), project.getChildFile ("exports/cache/peak/f1.peak"));

    // A folder whose caches cannot be made takes the places away, with a line saying so:
    // the new project's peak files never land in the previous one.
    const auto blocked = folder.getChildFile ("Blocked");
    ASSERT_TRUE (blocked.getChildFile ("exports").createDirectory().wasOk());
    ASSERT_TRUE (blocked.getChildFile ("exports/cache").replaceWithText ("in the way"));
    LogCapture log;
    session.setProjectDirectory (blocked);
    EXPECT_EQ (peaks.resolveProjectPeakFilePath ("f1"), juce::File());
    EXPECT_EQ (log.count ("Peak files are off: Failed to create peak folder: "
                          + blocked.getChildFile ("exports/cache").getFullPathName()),
               1);
}

TEST_F (SessionTest, AFailedTemplateStartsEmptyAtTheSettingsWithALogLine)
{
    const auto bad = folder.getChildFile ("bad.bmtemplate");
    ASSERT_TRUE (bad.replaceWithText ("[]"));
    LogCapture log;
    Session session;
    ProjectSettingsDto settings;
    settings.sessionFormat = ChannelsFormat::Quad;
    settings.sampleRate = 44100.0;
    session.initFromTemplate (bad, settings);
    EXPECT_TRUE (session.getEdit().getTracks().empty());
    EXPECT_EQ (session.getEdit().getEditState().getProjectOutputFormat(), ChannelsFormat::Quad);
    EXPECT_EQ (session.getEdit().getTransport()->sampleRate.load(), 44100);
    EXPECT_EQ (log.count ("Template load failed: path=" + bad.getFullPathName()
                          + " diagnostic=Template file is not a valid JSON object"),
               1);
}
} // namespace
