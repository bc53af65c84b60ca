#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class Edit;
class PersistenceService;
class ProjectAudioService;

/** Owns the current edit and is the application's entry to persistence: it starts empty,
    from a template or from a project on disk, and saves into the "exports" child of the
    project's base working directory.

    A failed open keeps its diagnostic for the shell to show, and the session then refuses
    to save into the folder that failed to open (an empty edit saved there would replace
    the project the user meant to open). A failed save keeps its diagnostic too.

    Message thread only; takes no lock (the persistence service locks its own operations).
*/
class Session
{
public:
    Session();
    ~Session();

    //==============================================================================
    /** A new default edit; the project file is cleared. */
    void initEmpty();

    /** Loads a project from a folder, a manifest, a ".bmk" file or "brindlemoor.json".
        On failure the session has no edit, the project file is kept and the diagnostic is
        in getLastLoadDiagnostic; logs "Session load failed: path=... diagnostic=...". */
    bool initFromFile (const juce::File& entry);

    /** Starts from a template; on failure logs "Template load failed: ..." and starts empty. */
    void initFromTemplate (const juce::File& templateFile);

    /** The edit, made empty first when there is none. */
    Edit& getEdit() const;
    std::shared_ptr<Edit> getEditShared() const;

    /** The folder chosen for a new project. Installs the project's peak places at once, so
        audio imported before the first save gets its waveform cache. */
    void setProjectDirectory (const juce::File& folder);
    const juce::File& getProjectDirectory() const noexcept { return projectDirectory; }

    /** The manifest (or ".bmk" file) of the loaded project; empty for a new session. */
    const juce::File& getProjectFile() const noexcept { return projectFile; }

    ProjectAudioService& getProjectAudioService();
    PersistenceService& getPersistenceService() const;

    //==============================================================================
    /** The loaded project's folder (stepping out of "exports") when it exists, else the
        project directory when set, else the working directory (its parent when it is named
        "exports" and that exists). */
    juce::File getBaseWorkingDirectory() const;
    /** Empty without a project file; else its folder, or that folder's parent when the
        folder is named exactly "exports". */
    juce::File resolveBaseWorkingDirectoryFromLoadedManifest() const;
    /** The base working directory's child "exports": where saves go. */
    juce::File getExportDirectory() const;

    /** Saves into getExportDirectory (created when missing), setting the edit's working
        directory to the base first. False without an edit, when the folder cannot be made,
        when it is the folder of a failed open, or when the save fails. */
    bool save();

    /** The diagnostic of the last failed initFromFile; empty after a successful one. */
    const juce::String& getLastLoadDiagnostic() const noexcept { return lastLoadDiagnostic; }
    /** The diagnostic of the last failed save; empty after a successful one. */
    const juce::String& getLastSaveDiagnostic() const noexcept { return lastSaveDiagnostic; }

private:
    //==============================================================================
    bool isInsideFailedProject (const juce::File& root) const;

    mutable std::shared_ptr<Edit> edit;
    juce::File projectFile;
    juce::File projectDirectory;
    mutable std::unique_ptr<PersistenceService> persistenceService;
    juce::File failedProjectRoot;
    juce::String lastLoadDiagnostic;
    juce::String lastSaveDiagnostic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Session)
};
