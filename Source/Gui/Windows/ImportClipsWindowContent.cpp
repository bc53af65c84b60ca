/*
 * Joins two file explorers and the clip extractor in one window and carries data between them. A
 * selection in the drive explorer updates the summary text and gives its first file to the
 * extractor, whose draft callback then leads to handleDraft(), where the edit's import draft is
 * stored or cleared. computeLayout() is the one source of geometry: resized() places the children
 * from it and paint() draws the panels from it, so the two must keep using the same bounds. The
 * helpers in the namespace build the explorer configurations and match the Alt shortcuts.
 */
#include "Gui/Windows/ImportClipsWindowContent.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Model/Edit.h"
#include "Model/ImportClipAction.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
namespace filemanager
{
    const juce::Colour summaryText {0xff8e8694};
    constexpr int panelTitleHeight = 32;
    constexpr int buttonWidth = 96;
    constexpr int buttonHeight = 30;

    /** Halves away from zero. */
    int roundHalfAway (double value)
    {
        return (int) std::lround (value);
    }

    juce::File rootFor (const Edit& edit)
    {
        const auto path = edit.getWorkingDirectory();
        // The text is checked before a juce::File is made from it, because juce::File expects an
        // absolute path. An empty or relative path, or one that is not an existing folder, falls
        // through to the home folder.
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    FileExplorerComponent::Config driveExplorerConfig (const juce::File& root)
    {
        FileExplorerComponent::Config config;
        config.rootDirectory = root;
        config.showFolders = true;
        config.allowedExtensions = {"wav", "aif", "aiff", "mp3", "flac", "ogg", "m4a", "aac", "caf", "bwf"};
        config.columns = {
            {"name", "Name", 200, 120, true, false, 23},
            {"duration", "Duration", 89, 70, true, false, 23},
            {"channels", "Channels", 74, 60, true, false, 23},
            {"scene", "Scene", 60, 50, true, false, 23},
            {"take", "Take", 60, 50, true, false, 23},
            {"searchInFolder", "Search in Folder", 67, 67, true, true, 23},
        };
        return config;
    }

    FileExplorerComponent::Config projectMediaConfig (const Edit& edit)
    {
        FileExplorerComponent::Config config;
        config.rootDirectory = rootFor (edit);
        config.showFolders = true;
        config.columns = {{"name", "Name", 280, 120, true, false, 23}};
        return config;
    }

    /** Alt with the letter: held down now, or as the key code or the text character, or as a
        character a Mac layout makes of Option and the letter. */
    bool matchesAltLetterShortcut (const juce::KeyPress& key, juce::juce_wchar letter,
                                   std::initializer_list<juce::juce_wchar> alternatives)
    {
        if (! key.getModifiers().isAltDown())
            return false;
        // Alt plus a letter may arrive as another character, so the live keyboard state is asked
        // first; the code and the text of the event are the fallbacks.
        if (juce::KeyPress::isKeyCurrentlyDown (letter)
            || juce::KeyPress::isKeyCurrentlyDown (juce::CharacterFunctions::toUpperCase (letter)))
            return true;
        // Upper and lower case codes both match: 73 ('I') becomes 105 ('i'). A negative code is
        // not turned into a character.
        if (key.getKeyCode() >= 0 && juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode()) == letter)
            return true;
        const auto text = juce::CharacterFunctions::toLowerCase (key.getTextCharacter());
        if (text == letter)
            return true;
        for (const auto alternative : alternatives)
            if (text == juce::CharacterFunctions::toLowerCase (alternative))
                return true;
        return false;
    }
} // namespace filemanager
} // namespace

//==============================================================================
ImportClipsWindowContent::ImportClipsWindowContent (Edit& editToUse, juce::AudioDeviceManager* deviceManager)
    : edit (editToUse),
      driveExplorer (makeDriveExplorerConfig (filemanager::rootFor (editToUse))),
      projectMediaExplorer (filemanager::projectMediaConfig (editToUse)),
      extractor (editToUse, deviceManager)
{
    // Publishes at once: with nothing previewed, a draft left from before is cleared.
    extractor.setOnImportClipDraftChanged ([this] (const ImportClipDraft& draft) { handleDraft (draft); });
    // The lambda may hold this because the explorer is a member and does not outlive the content.
    driveExplorer.setOnSelectionChanged ([this] (const std::vector<FileExplorerComponent::SelectionEntry>& selection)
                                         { updateSelectionSummary (selection); });

    addAndMakeVisible (driveExplorer);
    addAndMakeVisible (projectMediaExplorer);
    addAndMakeVisible (extractor);
    addAndMakeVisible (copyButton);
    addAndMakeVisible (moveButton);
    // A click on the window's background takes the keys from a field: they are the window's.
    setWantsKeyboardFocus (true);
    // The size changes from 0 x 0 here, so resized() runs before the constructor returns and gives
    // the children their first bounds.
    setSize (getPreferredWidth(), getPreferredHeight());
}

ImportClipsWindowContent::~ImportClipsWindowContent() = default;

FileExplorerComponent::Config ImportClipsWindowContent::makeDriveExplorerConfig (const juce::File& root)
{
    return filemanager::driveExplorerConfig (root);
}

//==============================================================================
bool ImportClipsWindowContent::handleWindowShortcut (const juce::KeyPress& key)
{
    struct Letter
    {
        juce::juce_wchar letter;
        std::initializer_list<juce::juce_wchar> alternatives;
    };
    const Letter letters[] = {
        {'i', {0x02c6, 0x005e, 0x0302}},
        {'o', {0x00f8}},
        {'x', {0x2248}},
    };
    // The first match is rebuilt as a plain key, so the extractor needs no knowledge of keyboard
    // layouts: Alt with the text U+00F8 reaches it as Alt and 'o', without a text character.
    for (const auto& l : letters)
        if (filemanager::matchesAltLetterShortcut (key, l.letter, l.alternatives))
            return extractor.handleWindowShortcut (juce::KeyPress ((int) l.letter, juce::ModifierKeys::altModifier, 0));
    return extractor.handleWindowShortcut (key);
}

void ImportClipsWindowContent::updateSelectionSummary (const std::vector<FileExplorerComponent::SelectionEntry>& selection)
{
    // Folders count here although they never reach the extractor: two folders and one file read "3
    // items selected", and the file is passed on.
    const auto count = (int) selection.size();
    selectionSummary = count <= 0   ? juce::String ("No item selected")
                       : count == 1 ? juce::String ("1 item selected")
                                    : juce::String (count) + " items selected";

    juce::File firstFile;
    for (const auto& entry : selection)
        if (! entry.isDirectory)
        {
            firstFile = entry.file;
            break;
        }
    // Called even when no file was found: the empty file replaces the one chosen earlier, which
    // would otherwise stay in the extractor.
    extractor.setSelectedAudioFile (firstFile);
    repaint();
}

void ImportClipsWindowContent::handleDraft (const ImportClipDraft& draft)
{
    // The range must hold at least one sample: in 4800 and out 4800 clears the draft. An unusable
    // draft clears instead of being ignored, so an older one cannot remain in the edit.
    if (draft.sourceFile.existsAsFile() && draft.sampleRate > 0.0 && draft.sampleIn < draft.sampleOut)
        ImportClipAction::run (edit, draft);
    else
        ImportClipAction::clear (edit);
}

//==============================================================================
ImportClipsWindowContent::Layout ImportClipsWindowContent::computeLayout (juce::Rectangle<int> localBounds)
{
    using filemanager::roundHalfAway;
    const auto content = PrimaryContainer::getContentBounds (localBounds, false);
    const auto x0 = content.getX(), y0 = content.getY(), W = content.getWidth(), H = content.getHeight();

    // B is the bottom panel's height: a fifth of the content, at least 150, but no more than there
    // is. Heights 1000, 500 and 100 give 200, 150 and 100. P is what remains above it less a gap
    // of 8; the min in each subtraction stops it at 0.
    const auto B = std::min (H, std::max (150, roundHalfAway (0.2 * H)));
    const auto T = H - B;
    const auto P = T - std::min (T, 8);
    // A, G and M are the left panel, the gap and the middle panel, each capped by the width still
    // left. A width of 1000 gives 500, 8 and 300.
    const auto A = std::min (W, roundHalfAway (W / 2.0));
    const auto G = std::min (W - A, 8);
    const auto M = std::min (W - A - G, roundHalfAway (0.3 * W));
    // C is the height under a panel title, D the same without the button row, and E the explorer's
    // height after a gap of 8. With P at 342 they are 310, 280 and 272.
    const auto C = std::max (0, P - filemanager::panelTitleHeight);
    const auto D = C - std::min (C, filemanager::buttonHeight);
    const auto E = D - std::min (D, 8);

    Layout layout;
    layout.driveExplorerPanel = {x0, y0, A, P};
    layout.projectMediaPanel = {x0 + A + G, y0, M, P};
    // The inspector takes what the other two panels and two gaps of 8 leave: for a width of 1000
    // it starts at 816 and is 184 wide. In a narrow window the width stops at 0.
    layout.fileInspectorPanel = {x0 + A + G + M + std::min (W - A - G - M, 8), y0,
                                 std::max (0, W - roundHalfAway (W / 2.0) - roundHalfAway (0.3 * W) - 16), P};
    layout.selectedFilePanel = {x0, y0 + T, W, B};

    layout.driveExplorer = {x0, y0 + filemanager::panelTitleHeight, A, E};
    // With room for the whole row the last term is 0, and the buttons end at the panel's bottom.
    // With C at 10, D is 0 and the buttons move up by 10, which centres them on the 10 px that are
    // left.
    const auto buttonY = y0 + filemanager::panelTitleHeight + D - (filemanager::buttonHeight - std::min (C, filemanager::buttonHeight)) / 2;
    // The pair is 200 wide (96 + 8 + 96) and centred in the left panel: with A at 500, Copy starts
    // 150 from the left and Move 254.
    const auto copyX = x0 + (A - 200) / 2;
    layout.copyButton = {copyX, buttonY, filemanager::buttonWidth, filemanager::buttonHeight};
    layout.moveButton = {copyX + 104, buttonY, filemanager::buttonWidth, filemanager::buttonHeight};
    layout.projectMediaExplorer = {x0 + A + G, y0 + filemanager::panelTitleHeight, M, C};
    layout.extractor = {x0, y0 + T, W, B};
    return layout;
}

void ImportClipsWindowContent::resized()
{
    const auto layout = computeLayout (getLocalBounds());
    driveExplorer.setBounds (layout.driveExplorer);
    projectMediaExplorer.setBounds (layout.projectMediaExplorer);
    extractor.setBounds (layout.extractor);
    copyButton.setBounds (layout.copyButton);
    moveButton.setBounds (layout.moveButton);
}

void ImportClipsWindowContent::paint (juce::Graphics& g)
{
    const auto layout = computeLayout (getLocalBounds());
    PrimaryContainer::paintContainer (g, layout.driveExplorerPanel, "Drive Explorer");
    PrimaryContainer::paintContainer (g, layout.projectMediaPanel, "Project Media");
    PrimaryContainer::paintContainer (g, layout.fileInspectorPanel, "File Inspector");
    PrimaryContainer::paintContainer (g, layout.selectedFilePanel, "Selected File");

    // The inspector panel is otherwise empty: the selection summary lives there.
    const auto summaryArea = PrimaryContainer::getContentBounds (layout.fileInspectorPanel, true).reduced (8, 4);
    g.setColour (filemanager::summaryText);
    g.setFont (Fonts::p (14.0f, Fonts::regular));
    // The height is capped at 20 to keep the line at the top of the panel; in the full area it
    // would be centred vertically.
    g.drawText (selectionSummary, summaryArea.withHeight (std::min (summaryArea.getHeight(), 20)),
                juce::Justification::centredLeft, true);
}
