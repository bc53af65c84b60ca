#include "Persistence/Session.h"

#include "Debug/DiagnosticLog.h"
#include "Model/Edit.h"
#include "Model/EditState.h"
#include "Model/IInsertStateSource.h"
#include "Model/ProjectSettingsDto.h"
#include "Persistence/OpenProjectLock.h"
#include "Persistence/PersistenceManifest.h"
#include "Persistence/PersistenceService.h"
#include "Persistence/TemplateLoader.h"
#include "Persistence/UnsavedProjectFolder.h"

namespace
{
const juce::String exportsFolderName (UnsavedProjectFolder::rootName);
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
    claim = {};
    replaceableSave.reset();
    releaseProjectLock();
    missingAudioFiles = {};
    adoptWorkingDirectory();
}

bool Session::initFromFile (const juce::File& entry)
{
    debug::writeDiagnostic ("Session load start: " + entry.getFullPathName());
    auto& service = getPersistenceService();

    // The previous project stays until the new one has loaded: a failed open must leave the
    // session saving what it held, where it held it.
    juce::String diagnostic;
    ProjectClaim loadedClaim;
    MissingAudioFiles missing;
    auto loaded = service.loadEdit (entry, &diagnostic, &loadedClaim, &missing);
    if (loaded == nullptr)
    {
        lastLoadDiagnostic = diagnostic;
        juce::Logger::writeToLog ("Session load failed: path=" + entry.getFullPathName()
                                  + " diagnostic=" + diagnostic);
        return false;
    }

    edit = std::move (loaded);
    claim = loadedClaim;
    replaceableSave.reset();
    holdProjectLock (claim.root);
    missingAudioFiles = std::move (missing);
    lastLoadDiagnostic = {};
    const auto manifestName = PersistenceManifest::defaultFilename();
    if (entry.isDirectory())
        projectFile = entry.getChildFile (manifestName);
    else if (entry.getFileName() == "brindlemoor.json")
        projectFile = entry.getSiblingFile (manifestName);
    else // the manifest itself, or a ".bmk" copy of it, which stays the project's file
        projectFile = entry;
    adoptWorkingDirectory();
    return true;
}

void Session::initFromTemplate (const juce::File& templateFile, const ProjectSettingsDto& settings)
{
    juce::String diagnostic;
    if (auto loaded = TemplateLoader::load (templateFile, &diagnostic, &settings))
    {
        edit = std::move (loaded);
        projectFile = juce::File();
        claim = {};
        replaceableSave.reset();
        releaseProjectLock();
        missingAudioFiles = {};
        adoptWorkingDirectory();
        return;
    }
    juce::Logger::writeToLog ("Template load failed: path=" + templateFile.getFullPathName()
                              + " diagnostic=" + diagnostic);
    initEmpty();
    edit->getEditState().getProjectSettings().applyDto (settings);
    edit->adoptProjectSettings();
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
    adoptWorkingDirectory();
    if (folder == juce::File())
        return;

    juce::String diagnostic;
    if (! getPersistenceService().usePeakPlacesOf (getExportDirectory(), &diagnostic))
        juce::Logger::writeToLog ("Peak files are off: " + diagnostic);
}

void Session::holdProjectLock (const juce::File& root)
{
    if (openLock != nullptr && openLock->getRoot() == root)
    {
        openInAnotherCopy = false;
        return;
    }
    // The new lock is taken before the old one goes: the same root reopened keeps it.
    auto attempt = OpenProjectLock::take (root);
    openLock = std::move (attempt.lock);
    openInAnotherCopy = attempt.outcome == OpenProjectLock::Outcome::heldByAnotherCopy;
    if (attempt.outcome == OpenProjectLock::Outcome::unavailable)
        juce::Logger::writeToLog ("Session project lock unavailable: path=" + root.getFullPathName()
                                  + " reason=" + attempt.reason);
}

void Session::releaseProjectLock()
{
    openLock.reset();
    openInAnotherCopy = false;
}

void Session::adoptWorkingDirectory()
{
    // Renders, recordings and the file manager find the project through the edit: it knows
    // its folder from the start, not from its first save. A stored folder that the project
    // has since moved out of is not kept either.
    if (edit == nullptr)
        return;
    const auto base = getBaseWorkingDirectory();
    if (base != juce::File())
        edit->setWorkingDirectory (base.getFullPathName());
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
    // Never the process's working directory: it may lie in another project, or anywhere.
    return projectDirectory;
}

juce::File Session::getExportDirectory() const
{
    if (projectFile != juce::File())
        return projectFile.getParentDirectory();
    const auto base = getBaseWorkingDirectory();
    return base != juce::File() ? base.getChildFile (exportsFolderName) : juce::File();
}

//==============================================================================
std::optional<uint64_t> Session::fingerprint() const
{
    // The buckets hold every project setting too: what they would write is the project.
    if (edit == nullptr)
        return std::nullopt;
    // Only the plug-ins that reported a change are asked for their settings: reading every
    // plug-in's state costs a call into each, and no other change needs one.
    if (auto* source = edit->getInsertStateSource())
        source->storeInsertStates (IInsertStateSource::Scope::reportedChanges);
    return getPersistenceService().fingerprintOf (*edit);
}

bool Session::hasUnsavedChanges() const
{
    const auto now = fingerprint();
    return ! now.has_value() || ! unchangedFingerprint.has_value() || *now != *unchangedFingerprint;
}

void Session::markUnchanged()
{
    unchangedFingerprint = fingerprint();
}

bool Session::save()
{
    return saveOver (claim);
}

bool Session::saveReplacingOtherSave()
{
    if (! replaceableSave.has_value())
        return save();
    const auto replaced = *replaceableSave;
    return saveOver (replaced);
}

bool Session::saveOver (const ProjectClaim& over)
{
    replaceableSave.reset();
    const auto fail = [this] (const juce::String& diagnostic)
    {
        lastSaveDiagnostic = diagnostic;
        juce::Logger::writeToLog ("Session save failed: " + diagnostic);
        return false;
    };
    const auto base = getBaseWorkingDirectory();
    const auto root = getExportDirectory();
    if (edit == nullptr || base == juce::File() || root == juce::File())
        return fail ("No project is open, so there is nowhere to save. Create or open a project in the Project "
                     "Manager first.");

    // The lock as it is now: a save that fails leaves it so. A copy opened next must not be
    // told that this one holds the project when it could not save it.
    const auto lockBefore = openLock;
    const bool elsewhereBefore = openInAnotherCopy;
    const auto failKeepingTheLock = [&] (const juce::String& diagnostic)
    {
        openLock = lockBefore;
        openInAnotherCopy = elsewhereBefore;
        return fail (diagnostic);
    };

    // The copy that has the project open is the one that saves it, until it lets it go: a
    // save from here would make all of its unsaved work unsaveable.
    const bool firstSave = ! claim.holds (root);
    if (! firstSave && openInAnotherCopy)
    {
        holdProjectLock (root);
        if (openInAnotherCopy)
            return failKeepingTheLock ("The project is open in another copy of Brindlemoor. While it is open there, "
                                       "only that copy can save it. Nothing was saved here: close the project in the "
                                       "other copy, then save again.");
    }

    // The root the session holds is never made again: a folder gone since it was opened is
    // the service's to refuse.
    if (firstSave && ! root.isDirectory() && ! root.createDirectory().wasOk())
        return failKeepingTheLock (PersistenceService::describeUnwritableFolder (root).value_or (
            "Failed to create folder: " + root.getFullPathName()));

    adoptWorkingDirectory();
    // Every plug-in is asked: a save keeps its settings whether or not it reported a change.
    if (auto* source = edit->getInsertStateSource())
        source->storeInsertStates (IInsertStateSource::Scope::everyInsert);
    juce::String diagnostic;
    auto saved = over;
    std::optional<ProjectClaim> changedSince;
    if (! getPersistenceService().saveEdit (*edit, root, saved, &diagnostic, &changedSince))
    {
        replaceableSave = changedSince;
        return failKeepingTheLock (diagnostic);
    }
    claim = saved;
    if (firstSave)
        holdProjectLock (root);
    lastSaveDiagnostic = {};
    if (const auto fingerprint = getPersistenceService().getLastSavedFingerprint())
        unchangedFingerprint = *fingerprint;
    return true;
}
