#pragma once

#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Windows/FileManager/ClipExtractorComponent.h"
#include "Gui/Windows/FileManager/FileExplorerComponent.h"
#include "Model/ImportClipDraft.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class Edit;

/** Content of the "File manager" window: the drive explorer (audio files, six columns) and
    the project media explorer (every file, names only) side by side, the "File Inspector"
    panel with the selection summary, and the clip extractor below. The first file selected
    in the drive explorer goes to the extractor; what the extractor reports becomes the edit's
    import draft (a valid draft is stored, anything else clears it), which "Import Clip From
    Draft" places on a track. Opening the window clears any stored draft; closing it keeps the
    one stored.

    It reads the disk only: nothing it shows is run or written ("Copy" and "Move" have no
    action). Previewing writes the previewed file's waveform peak file where the media layer
    keeps peaks; the user's files are never written.

    Message thread only. */
class ImportClipsWindowContent : public juce::Component
{
public:
    /** Roots both explorers at the edit's working directory (when it is an existing folder,
        else the home folder). The device manager may be null: no audition then. */
    ImportClipsWindowContent (Edit& edit, juce::AudioDeviceManager* deviceManager);
    ~ImportClipsWindowContent() override;

    int getPreferredWidth() const noexcept { return 1250; }
    int getPreferredHeight() const noexcept { return 600; }
    static juce::String getWindowTitle() { return "File manager"; }

    /** The window's own keys, from every key no component used and from the raw Alt+I, Alt+O
        and Alt+X of the window's key filter: Alt with i, o or x (also when the key carries
        the character a Mac layout makes of it: U+02C6, U+005E, U+0302; U+00F8; U+2248) goes
        to the extractor as a plain Alt+letter; any other key goes to it unchanged. Returns
        whether it was used. */
    bool handleWindowShortcut (const juce::KeyPress& key);

    /** The drive explorer's selection: the summary text, and its first file (not folder) to
        the extractor (an empty file when there is none). */
    void updateSelectionSummary (const std::vector<FileExplorerComponent::SelectionEntry>& selection);
    /** Why the window offers no clip to import, in words for the user (nothing selected, a
        file it cannot use and why, ...); empty while it offers one. */
    juce::String explainMissingDraft() const { return extractor.explainMissingDraft(); }

    /** "No item selected", "1 item selected" or "<n> items selected". */
    const juce::String& getSelectionSummary() const noexcept { return selectionSummary; }

    /** The drive explorer's configuration over a root: audio files only (WAV, AIFF, MP3, FLAC,
        Ogg, M4A, AAC, CAF, BWF), folders shown, the columns Name, Duration, Channels, Scene,
        Take and the "Search in Folder" tick. */
    static FileExplorerComponent::Config makeDriveExplorerConfig (const juce::File& root);

    /** Where everything goes for a size: the four panels and the children. */
    struct Layout
    {
        juce::Rectangle<int> driveExplorerPanel, projectMediaPanel, fileInspectorPanel, selectedFilePanel;
        juce::Rectangle<int> driveExplorer, projectMediaExplorer, extractor, copyButton, moveButton;
    };
    /** A pure function of the content's local bounds; no size comes out negative. */
    static Layout computeLayout (juce::Rectangle<int> localBounds);

    FileExplorerComponent& getDriveExplorer() noexcept { return driveExplorer; }
    FileExplorerComponent& getProjectMediaExplorer() noexcept { return projectMediaExplorer; }
    ClipExtractorComponent& getExtractor() noexcept { return extractor; }
    RoundedButton& getCopyButton() noexcept { return copyButton; }
    RoundedButton& getMoveButton() noexcept { return moveButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void handleDraft (const ImportClipDraft& draft);

    Edit& edit;
    FileExplorerComponent driveExplorer;
    FileExplorerComponent projectMediaExplorer;
    ClipExtractorComponent extractor;
    RoundedButton copyButton {"Copy", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton moveButton {"Move", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    juce::String selectionSummary {"No item selected"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportClipsWindowContent)
};
