/*
 * Collects a template name, a folder and the plug-in choice, checks them and hands them to the
 * exporter. The Export button and Return lead to triggerPrimaryAction, which runs commitExport and
 * lets its result decide whether the panel closes. The chooser and the exporter are both
 * replaceable functions. Either may outlast the panel's own life, so the code after them checks
 * that the panel still exists before it touches a member.
 */
#include "Gui/Windows/ExportTemplateCallOut.h"

#include "Gui/Components/Common/ui/FolderChooserStart.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Persistence/TemplateExporter.h"

namespace export_template_detail
{
const juce::Colour secondaryText { 0xff8e8694 };
const juce::Colour primaryText { 0xffe0dde3 };
const juce::Colour accent { 0xffd7a256 };

void styleLabel (juce::Label& label, const juce::String& text, juce::Colour colour, juce::Justification justification)
{
    label.setFont (Fonts::p (12.0f, Fonts::regular));
    label.setColour (juce::Label::textColourId, colour);
    label.setJustificationType (justification);
    label.setText (text, juce::dontSendNotification);
}
} // namespace export_template_detail

namespace etd = export_template_detail;

const juce::String ExportTemplateCallOut::emptyNameMessage = "Please enter a template name.";
const juce::String ExportTemplateCallOut::unsafeNameMessage = "Template names cannot contain /, \\ or ..";
const juce::String ExportTemplateCallOut::existingFileMessage =
    "A template with this name exists here; press Export again to replace it.";
const juce::String ExportTemplateCallOut::exportFailedMessage = "Export failed.";

// The panel keeps a reference to the edit, which must therefore outlive it.
ExportTemplateCallOut::ExportTemplateCallOut (Edit& editToUse)
    : edit (editToUse), targetFolder (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory))
{
    etd::styleLabel (nameLabel, "Name", etd::secondaryText, juce::Justification::centredRight);
    etd::styleLabel (locationLabel, "Location", etd::secondaryText, juce::Justification::centredRight);
    etd::styleLabel (folderLabel, {}, etd::primaryText, juce::Justification::centredLeft);
    etd::styleLabel (includePluginsLabel, "Include plugins", etd::primaryText, juce::Justification::centredLeft);
    etd::styleLabel (messageLabel, {}, etd::accent, juce::Justification::centredLeft);

    nameEditor.setFont (Fonts::p (12.0f, Fonts::regular));
    nameEditor.setColour (juce::TextEditor::textColourId, etd::primaryText);
    nameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff252129));
    nameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff2a262e));
    // The false keeps this first text from sending a change message.
    nameEditor.setText ("My Template", false);
    // The editor answers Return and Escape itself; the panel acts once it has finished.
    nameEditor.onReturnKey = deferredPrimaryAction();
    nameEditor.onEscapeKey = deferredSecondaryAction();

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &nameEditor, &locationLabel, &folderLabel,
                                                                 &chooseButton, &includePlugins, &includePluginsLabel,
                                                                 &messageLabel, &cancelButton, &exportButton })
        addAndMakeVisible (child);

    chooseButton.onClick = [this] { handleChooseDirectory(); };
    cancelButton.onClick = [this] { requestClose(); };
    exportButton.onClick = [this] { triggerPrimaryAction(); };
    // The checkbox reports Tab through this callback instead of moving focus itself; back chooses
    // the direction.
    includePlugins.onTabRequested = [this] (bool back) { focusTraversal.focusNext (&includePlugins, back); };
    // Tab visits these three controls only; Cancel and Export are not part of the traversal.
    focusTraversal.setRows ({ { &nameEditor }, { &chooseButton }, { &includePlugins } });

    // The chooser is a member so that it outlives this lambda, whose result arrives through done.
    // A further call replaces the earlier chooser.
    chooseDirectory = [this] (const juce::File& start, std::function<void (const juce::File&)> done)
    {
        folderChooser = std::make_unique<juce::FileChooser> ("Choose save location", start, juce::String(), true);
        KeyboardFocusReturn::launchChooser (*folderChooser,
                                            juce::FileBrowserComponent::openMode
                                                | juce::FileBrowserComponent::canSelectDirectories,
                                            std::move (done));
    };
    // This lambda captures nothing, so the copy made in commitExport does not depend on the panel.
    exporter = [] (const Edit& e, const juce::File& file, const juce::String& name, bool withPlugins, juce::String* error)
    { return TemplateExporter::exportTemplate (e, file, name, withPlugins, error); };

    updateDirectoryLabel();
}

ExportTemplateCallOut::~ExportTemplateCallOut() = default;

// Refuses ".." anywhere in the name, so "a..b" fails while "v1.2" passes. An empty name passes
// too, which is why commitExport tests for emptiness first.
bool ExportTemplateCallOut::isSafeTemplateName (const juce::String& name)
{
    if (name.containsAnyOf ("/\\") || name.contains (".."))
        return false;
    // Control characters are the codes below 0x20, such as tab at 0x09, and 0x7f.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

void ExportTemplateCallOut::handleChooseDirectory()
{
    // The answer can come after the panel has been deleted, so the callback holds a weak reference
    // and not this.
    juce::WeakReference<ExportTemplateCallOut> weak (this);
    chooseDirectory (ui::folderChooserStart (targetFolder),
                     [weak] (const juce::File& folder)
                     {
                         auto* self = weak.get();
                         if (self == nullptr || folder == juce::File())
                             return;
                         // A pending replacement needs no reset here: it is compared as a full
                         // path, so the same name in another folder is a different file.
                         self->targetFolder = folder;
                         self->updateDirectoryLabel();
                     });
}

void ExportTemplateCallOut::updateDirectoryLabel()
{
    folderLabel.setText (targetFolder.getFullPathName(), juce::dontSendNotification);
}

void ExportTemplateCallOut::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
}

// The checks run from cheapest to last resort, and each refusal returns before anything is
// written. The replacement warning comes only after the name has passed, so a refused name never
// reaches the disk test.
bool ExportTemplateCallOut::commitExport()
{
    // Surrounding blanks are dropped, so "  Mix  " becomes "Mix.bmtemplate" and a name of blanks
    // alone counts as empty.
    const auto name = nameEditor.getText().trim();
    if (name.isEmpty())
    {
        showMessage (emptyNameMessage);
        return false;
    }
    // The name becomes a file name: a separator or ".." would lead out of the chosen folder.
    if (! isSafeTemplateName (name))
    {
        showMessage (unsafeNameMessage);
        return false;
    }
    // Joined by hand: getChildFile takes a name that starts with "~" for a home folder.
    const juce::File file (juce::File::addTrailingSeparator (targetFolder.getFullPathName()) + name + ".bmtemplate");
    // The first press on an existing file remembers its path and stops; a second press with the
    // same path falls through and writes. Another name or folder gives another path and, if that
    // file exists, a new warning. One path is remembered at a time.
    if (file.exists() && file != confirmedReplacement)
    {
        confirmedReplacement = file;
        showMessage (existingFileMessage);
        return false;
    }

    juce::String error;
    // Called through a copy, and this panel checked afterwards: the exporter may show another
    // panel in this host, which deletes this one and the exporter it holds.
    const juce::Component::SafePointer<ModalPanel> self (this);
    // An empty exporter counts as a failed export. The arguments are read from members before the
    // call; after it returns, no member may be used until self has been checked.
    if (const auto write = exporter;
        write != nullptr && write (edit, file, name, includePlugins.getToggleState(), &error))
        return true;
    // The exporter's own explanation is preferred; the general message covers a failure that gave
    // none.
    if (self != nullptr)
        showMessage (error.isNotEmpty() ? error : exportFailedMessage);
    return false;
}

//==============================================================================
void ExportTemplateCallOut::contentPaint (juce::Graphics& g, juce::Rectangle<int> area)
{
    PrimaryContainer::paintContainer (g, area, {});
}

// Three rows of 24 px and a message row of 16 px, with 8 px gaps, take 24 + 8 + 24 + 8 + 24 + 8 +
// 16 = 112 px. Widths and heights are capped by what is left, so a small area shrinks the controls
// and does not produce negative sizes.
void ExportTemplateCallOut::contentResize (juce::Rectangle<int> area)
{
    auto r = PrimaryContainer::getContentBounds (area, false).reduced (4);
    // Cuts the row and the gap below it from r, so the order of the calls is the order on screen.
    const auto takeRow = [&r] (int height)
    {
        auto row = r.removeFromTop (juce::jmin (r.getHeight(), height));
        r.removeFromTop (juce::jmin (r.getHeight(), 8));
        return row;
    };
    const int labelWidth = 72, gap = 8;

    auto row = takeRow (24);
    nameLabel.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), labelWidth)));
    row.removeFromLeft (juce::jmin (row.getWidth(), gap));
    nameEditor.setBounds (row);

    row = takeRow (24);
    // Taking rows leaves the width of r unchanged. At 300 px, rest is 300 - 72 - 8 = 220: the
    // button gets 80, the gap 8 and the folder path 132. At 100 px, rest is 20, so the button gets
    // 20 and the path nothing.
    const int rest = juce::jmax (0, r.getWidth() - labelWidth - gap);
    locationLabel.setBounds (row.removeFromLeft (juce::jmin (row.getWidth(), labelWidth)));
    row.removeFromLeft (juce::jmin (row.getWidth(), gap));
    chooseButton.setBounds (row.removeFromRight (juce::jmin (rest, 80)));
    row.removeFromRight (juce::jmin (row.getWidth(), gap));
    folderLabel.setBounds (row);

    row = takeRow (24);
    // The 80 equals labelWidth + gap and lines the checkbox up with the name editor. In a wide row
    // the box covers 80 to 98 and its text starts at 106.
    const int boxX = row.getX() + juce::jmin (row.getWidth(), 80);
    includePlugins.setBounds (boxX, row.getCentreY() - 9, juce::jmin (18, row.getRight() - boxX), 18);
    const int textX = juce::jmin (row.getRight(), includePlugins.getRight() + gap);
    includePluginsLabel.setBounds (textX, row.getY(), row.getRight() - textX, row.getHeight());

    messageLabel.setBounds (takeRow (16));
}

void ExportTemplateCallOut::focusInitialField()
{
    // JUCE expects a component to be on screen before it grabs the keyboard focus.
    if (nameEditor.isShowing())
        nameEditor.grabKeyboardFocus();
}

void ExportTemplateCallOut::triggerPrimaryAction()
{
    // A false result, with its message already shown, leaves the panel open for another try.
    answerThenCloseIf ([this] { return commitExport(); });
}

void ExportTemplateCallOut::paintFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    paintStandardFooter (g, area);
}

void ExportTemplateCallOut::resizeFooter (juce::Rectangle<int> area)
{
    layoutStandardFooterButtons (area, cancelButton, exportButton);
}

// Keys are matched by code alone, so Shift+Return exports as well. Keys other than Tab and Return,
// Escape among them, go to the base class.
bool ExportTemplateCallOut::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        moveFocusForTab (focusTraversal, key.getModifiers().isShiftDown());
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        triggerPrimaryAction();
        return true;
    }
    return ModalPanel::keyPressed (key);
}
