#include "Model/PeakCacheManager.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/Session.h"
#include "LogCapture.h"
#include "PersistenceTestEdits.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using namespace persistencetest;

/** Makes the folder the process's working directory while it lives. */
struct ScopedWorkingDirectory
{
    explicit ScopedWorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }
    juce::File previous = juce::File::getCurrentWorkingDirectory();
};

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

    const struct
    {
        juce::File entry;
        juce::File base;
    } cases[] = {{p.getChildFile ("brindlemoor.manifest.json"), p.getParentDirectory()},
                 {q.getChildFile ("brindlemoor.manifest.json"), q}};
    for (const auto& c : cases)
    {
        Session session;
        ASSERT_TRUE (session.initFromFile (c.entry)) << session.getLastLoadDiagnostic();
        EXPECT_EQ (session.getBaseWorkingDirectory(), c.base);
        EXPECT_EQ (session.getExportDirectory(), c.base.getChildFile ("exports"));
        for (int i = 0; i < 2; ++i)
        {
            ASSERT_TRUE (session.save()) << session.getLastSaveDiagnostic();
            EXPECT_TRUE (c.base.getChildFile ("exports/session_core.bmjson").existsAsFile());
            EXPECT_EQ (session.getEdit().getWorkingDirectory(), c.base.getFullPathName());
        }
    }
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

TEST_F (SessionTest, WithoutProjectTheBaseIsTheWorkingDirectoryOrTheParentOfExports)
{
    const auto exports = folder.getChildFile ("W/exports");
    ASSERT_TRUE (exports.createDirectory().wasOk());
    Session session;
    {
        const ScopedWorkingDirectory cwd (exports);
        EXPECT_EQ (session.getBaseWorkingDirectory(), exports.getParentDirectory());
    }
    {
        const ScopedWorkingDirectory cwd (folder.getFolder());
        EXPECT_EQ (session.getBaseWorkingDirectory(), folder.getFolder());
    }
    EXPECT_EQ (session.resolveBaseWorkingDirectoryFromLoadedManifest(), juce::File());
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

    // The shell starts empty; with the working directory in the project, a save would
    // replace the project the user meant to open.
    session.initEmpty();
    const ScopedWorkingDirectory cwd (project);
    EXPECT_FALSE (session.save());
    EXPECT_EQ (session.getLastSaveDiagnostic(),
               "Refusing to save into a project that failed to open: " + root.getFullPathName());
    EXPECT_EQ (bytesOf (project), before);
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
    EXPECT_EQ (session.getPersistenceService().getPeakRepository().resolveProjectPeakFilePath ("f1"), juce::File());

    session.setProjectDirectory (project);
    EXPECT_EQ (session.getPersistenceService().getPeakRepository().resolveProjectPeakFilePath ("f1"),
               project.getChildFile ("exports/cache/peak/f1.peak"));
}

TEST_F (SessionTest, AFailedTemplateStartsEmptyWithALogLine)
{
    const auto bad = folder.getChildFile ("bad.bmtemplate");
    ASSERT_TRUE (bad.replaceWithText ("[]"));
    LogCapture log;
    Session session;
    session.initFromTemplate (bad);
    EXPECT_TRUE (session.getEdit().getTracks().empty());
    EXPECT_EQ (log.count ("Template load failed: path=" + bad.getFullPathName()
                          + " diagnostic=Template file is not a valid JSON object"),
               1);
}
} // namespace
