#include "Persistence/Session.h"

#include "Model/Edit.h"
#include "Persistence/PeakPersistenceRepository.h"
#include "Persistence/PersistenceLayout.h"
#include "Persistence/PersistenceManifest.h"
#include "Persistence/PersistenceRouter.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/TemplateLoader.h"

namespace
{
const juce::String exportsFolderName ("exports");
}

Session::Session() = default;

Session::~Session()
{
    // The service goes first, the edit last.
    persistenceService.reset();
}

void Session::initEmpty()
{
    edit = std::make_shared<Edit>();
    projectFile = juce::File();
}

bool Session::initFromFile (const juce::File& entry)
{
    juce::Logger::writeToLog ("Session load start: " + entry.getFullPathName());
    auto& service = getPersistenceService();

    juce::String diagnostic;
    edit.reset();
    edit = service.loadEdit (entry, &diagnostic);
    if (edit == nullptr)
    {
        lastLoadDiagnostic = diagnostic;
        juce::File manifest;
        // An entry that names no manifest identified no project: nothing to protect.
        failedProjectRoot = PersistenceService::findManifestFile (entry, manifest) ? manifest.getParentDirectory()
                                                                                    : juce::File();
        juce::Logger::writeToLog ("Session load failed: path=" + entry.getFullPathName()
                                  + " diagnostic=" + diagnostic);
        return false;
    }

    lastLoadDiagnostic = {};
    failedProjectRoot = juce::File();
    const auto manifestName = PersistenceManifest::defaultFilename();
    if (entry.isDirectory())
        projectFile = entry.getChildFile (manifestName);
    else if (entry.getFileName() == "brindlemoor.json")
        projectFile = entry.getSiblingFile (manifestName);
    else // the manifest itself, or a ".bmk" copy of it, which stays the project's file
        projectFile = entry;
    return true;
}

void Session::initFromTemplate (const juce::File& templateFile)
{
    juce::String diagnostic;
    if (auto loaded = TemplateLoader::load (templateFile, &diagnostic))
    {
        edit = std::move (loaded);
        projectFile = juce::File();
        failedProjectRoot = juce::File();
        return;
    }
    juce::Logger::writeToLog ("Template load failed: path=" + templateFile.getFullPathName()
                              + " diagnostic=" + diagnostic);
    initEmpty();
}

Edit& Session::getEdit() const
{
    return *getEditShared();
}

std::shared_ptr<Edit> Session::getEditShared() const
{
    if (edit == nullptr)
        edit = std::make_shared<Edit>();
    return edit;
}

void Session::setProjectDirectory (const juce::File& folder)
{
    projectDirectory = folder;
    if (folder == juce::File())
        return;

    const PersistenceRouter router (getExportDirectory(), PersistenceLayout::createDefaultV1());
    getPersistenceService().getPeakRepository().setDerivedRootDirectories (
        router.getDerivedRootDirectory (PersistenceDerivedRoot::PortableDerived),
        router.getDerivedRootDirectory (PersistenceDerivedRoot::LocalDerived));
}

ProjectAudioService& Session::getProjectAudioService()
{
    return getPersistenceService().getProjectAudioService();
}

PersistenceService& Session::getPersistenceService() const
{
    if (persistenceService == nullptr)
        persistenceService = std::make_unique<PersistenceService>();
    return *persistenceService;
}

//==============================================================================
juce::File Session::resolveBaseWorkingDirectoryFromLoadedManifest() const
{
    if (projectFile == juce::File())
        return {};
    const auto folder = projectFile.getParentDirectory();
    return folder.getFileName() == exportsFolderName ? folder.getParentDirectory() : folder;
}

juce::File Session::getBaseWorkingDirectory() const
{
    if (const auto fromManifest = resolveBaseWorkingDirectoryFromLoadedManifest();
        fromManifest != juce::File() && fromManifest.isDirectory())
        return fromManifest;
    if (projectDirectory != juce::File())
        return projectDirectory;

    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    if (workingDirectory.getFileName() == exportsFolderName && workingDirectory.getParentDirectory().isDirectory())
        return workingDirectory.getParentDirectory();
    return workingDirectory;
}

juce::File Session::getExportDirectory() const
{
    return getBaseWorkingDirectory().getChildFile (exportsFolderName);
}

bool Session::isInsideFailedProject (const juce::File& root) const
{
    return failedProjectRoot != juce::File() && (root == failedProjectRoot || root.getParentDirectory() == failedProjectRoot);
}

bool Session::save()
{
    if (edit == nullptr)
        return false;

    const auto base = getBaseWorkingDirectory();
    const auto root = base.getChildFile (exportsFolderName);
    if (isInsideFailedProject (root))
    {
        lastSaveDiagnostic = "Refusing to save into a project that failed to open: " + failedProjectRoot.getFullPathName();
        juce::Logger::writeToLog ("Session save failed: " + lastSaveDiagnostic);
        return false;
    }
    if (! root.isDirectory() && ! root.createDirectory().wasOk())
    {
        lastSaveDiagnostic = "Failed to create folder: " + root.getFullPathName();
        return false;
    }

    edit->setWorkingDirectory (base.getFullPathName());
    juce::String diagnostic;
    if (! getPersistenceService().saveEdit (*edit, root, &diagnostic))
    {
        lastSaveDiagnostic = diagnostic;
        juce::Logger::writeToLog ("Session save failed: " + diagnostic);
        return false;
    }
    lastSaveDiagnostic = {};
    return true;
}
