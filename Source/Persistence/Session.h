#pragma once

#include "Persistence/MissingAudioFiles.h"
#include "Persistence/ProjectClaim.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

class Edit;
class OpenProjectLock;
class PersistenceService;
struct ProjectSettingsDto;
class ProjectAudioService;

/** Owns the current edit and is the application's entry to persistence: it starts empty,
    from a template or from a project on disk. An opened project is saved where it was
    opened; a new one into the "exports" child of the project's base working directory.

    A session saves only over the project it holds (ProjectClaim): the one it opened, or
    the one its first save created in a folder that held no project. Any other folder with
    project files is refused, and so is a save after another program saved the project. A
    session that holds no project (after a failed open, the shell starts empty) saves
    nothing: it has no folder, and never takes the process's working directory for one. A
    failed open keeps the previous edit, project and claim, and its diagnostic for the shell
    to show; a failed save keeps its diagnostic too.

    While it holds a project it holds the project's OpenProjectLock too, so that another copy
    of the program opening it is told. A project that another copy holds still opens (the
    shell asked the user first), but its saves are refused for as long as that copy holds
    it: that copy's work is never overwritten from here. Once that copy has let go, a save
    takes the lock and keeps it only when it succeeds: a refused save leaves the lock as it
    was. A lock that cannot be had for another reason (a read-only folder) stands in the way
    of nothing; it is logged once.

    A save refused because another program saved the project since the session opened or
    last saved it can be made all the same, over that save, when the user asks for it
    (saveReplacingOtherSave): the work here is never stuck unsaveable, and another program's
    save is never overwritten without a word.

    It also tells whether the project has unsaved changes, by comparing what a save would
    write with what the last save wrote (or the project held when it was opened): any change
    counts, made by any command or panel, and undoing back to the saved state makes it quiet
    again. The settings of the inserts' running plug-ins are part of it: a save copies every
    plug-in's state into the edit first (Edit::getInsertStateSource), the comparison only
    those of the plug-ins that reported a change since.

    Message thread only; takes no lock (the persistence service locks its own operations).
*/
class Session
{
public:
    Session();
    ~Session();

    //==============================================================================
    /** A new default edit; the project file and the claim on it are cleared. */
    void initEmpty();

    /** Loads a project from a folder, a manifest, a ".bmk" file or "brindlemoor.json", and
        takes its lock, letting go of the previous project's. On failure the previous edit,
        project file, claim and lock are kept and the diagnostic is in getLastLoadDiagnostic;
        logs "Session load failed: path=... diagnostic=...". */
    bool initFromFile (const juce::File& entry);

    /** Starts a new project from a template, at the settings chosen for it: the edit takes
        them (ProjectSettings::applyDto, Edit::adoptProjectSettings) before any of the
        template's tracks joins it, so each track gets the controls of the project's output
        format. On failure logs "Template load failed: ..." and starts empty at the settings. */
    void initFromTemplate (const juce::File& templateFile, const ProjectSettingsDto& settings);

    /** The edit, made empty first when there is none. */
    Edit& getEdit() const;
    std::shared_ptr<Edit> getEditShared() const;

    /** The folder chosen for a new project, which the edit takes as its working directory
        at once (so do an opened project and a template). Installs the project's peak places at once, so
        audio imported before the first save gets its waveform cache; when they cannot be
        made they are withdrawn, with the log line "Peak files are off: " and the reason. */
    void setProjectDirectory (const juce::File& folder);
    const juce::File& getProjectDirectory() const noexcept { return projectDirectory; }

    /** The manifest (or ".bmk" file) of the loaded project; empty for a new session. */
    const juce::File& getProjectFile() const noexcept { return projectFile; }

    ProjectAudioService& getProjectAudioService();
    PersistenceService& getPersistenceService() const;

    //==============================================================================
    /** The loaded project's folder (stepping out of "exports") when it exists, else the
        project directory; empty when the session holds no project (never the process's
        working directory). */
    juce::File getBaseWorkingDirectory() const;
    /** Empty without a project file; else its folder, or that folder's parent when the
        folder is named exactly "exports". */
    juce::File resolveBaseWorkingDirectoryFromLoadedManifest() const;
    /** Where saves go: the folder the project file lies in (the root it was opened from),
        else the base working directory's child "exports"; empty without a project. */
    juce::File getExportDirectory() const;

    /** Saves into getExportDirectory (created when missing), setting the edit's working
        directory to the base first, over nothing but the project the session holds. False,
        with the reason in getLastSaveDiagnostic and the log line "Session save failed: "
        with it, when no project is open (nothing is written anywhere), when another copy
        of the program holds the project open ("The project is open in another copy of
        Brindlemoor. While it is open there, only that copy can save it. Nothing was saved
        here: close the project in the other copy, then save again."), when a folder it
        writes cannot be written ("The folder <path> cannot be written, so the project was
        not saved. Nothing of the project was changed. Make the folder writable, then save
        again."), when the folder holds another project or was saved by another program
        since (then canReplaceOtherSave), or when the save fails. A successful save holds
        the project's lock; a failed one leaves the lock as it was. */
    bool save();

    /** True when the last save was refused only because another program saved the project
        since the session opened or last saved it: saveReplacingOtherSave can replace that
        save. */
    bool canReplaceOtherSave() const noexcept { return replaceableSave.has_value(); }

    /** Saves as save does, over the other program's save that the last refused save found
        (canReplaceOtherSave), which is lost: the user asked for it. Refused as save is when
        another copy holds the project open, or when the project was saved again since that
        refusal (a save the user was not told of; canReplaceOtherSave then tells of the new
        one). Without such a refusal it is save. */
    bool saveReplacingOtherSave();

    //==============================================================================
    /** True when the project holds changes since it was opened, last saved successfully or
        last marked by markUnchanged: when what a save would write (every bucket, the project
        settings among it, whichever code changed the edit) differs from then. Also true when the
        edit cannot be written at all, or was never marked. Costs a serialisation of the
        edit, in memory. */
    bool hasUnsavedChanges() const;

    /** Takes the edit as it is now as the state with nothing unsaved (a project just
        created or opened). */
    void markUnchanged();

    /** The audio files that the clips of the project opened by the last successful
        initFromFile refer to and that are not on disk or cannot be read, each once; empty
        for a new, template-based or empty session. Their clips are in the edit, unresolved
        or silent, and a save keeps them and their references as they were. */
    const MissingAudioFiles& getMissingAudioFiles() const noexcept { return missingAudioFiles; }

    /** The diagnostic of the last failed initFromFile; empty after a successful one. */
    const juce::String& getLastLoadDiagnostic() const noexcept { return lastLoadDiagnostic; }
    /** The diagnostic of the last failed save; empty after a successful one. */
    const juce::String& getLastSaveDiagnostic() const noexcept { return lastSaveDiagnostic; }

private:
    //==============================================================================
    mutable std::shared_ptr<Edit> edit;
    juce::File projectFile;
    juce::File projectDirectory;
    mutable std::unique_ptr<PersistenceService> persistenceService;
    ProjectClaim claim;
    std::shared_ptr<OpenProjectLock> openLock; ///< the held project's lock, while this process has it
    bool openInAnotherCopy = false;            ///< the held project's lock was refused: another copy has it
    juce::String lastLoadDiagnostic;
    juce::String lastSaveDiagnostic;
    MissingAudioFiles missingAudioFiles;
    std::optional<uint64_t> unchangedFingerprint;
    std::optional<ProjectClaim> replaceableSave; ///< the other program's save the last refusal found

    /** Takes the root's lock (or keeps it); logs one line when it cannot be had for another
        reason than another copy holding it. */
    void holdProjectLock (const juce::File& root);
    /** Lets go of the project's lock. */
    void releaseProjectLock();
    /** Gives the edit the project's folder (the base working directory) when there is one. */
    void adoptWorkingDirectory();
    /** Saves over the project as `over` shows it (the claim, or the save to replace). */
    bool saveOver (const ProjectClaim& over);
    /** What a save would write of the edit now; empty when the edit cannot be written. */
    std::optional<uint64_t> fingerprint() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};
