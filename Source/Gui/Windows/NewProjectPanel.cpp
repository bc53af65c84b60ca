/*
 * Keeps one working ProjectSettings, plus a location and an optional template beside it, and lets
 * row handlers write into them, so buildDto reads that state and not the controls. The constructor
 * adds the rows in the order of the Row enum, then the separators, then the button, because getRow
 * and resized work by index. An edit goes from the row's handler to the settings and clears the
 * message; "Create" goes through buildDto to onCreate, and a refusal comes back through
 * setMessage. The Location row shows the whole project folder, so a new name and a new location
 * both refresh it.
 */
#include "Gui/Windows/NewProjectPanel.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/FolderChooserStart.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Windows/NewProjectFolderCheck.h"
#include "Persistence/TemplateLoader.h"

namespace
{
/** A templates folder is read from disk: list no more than a dropdown can sensibly show. */
constexpr int maxTemplates = 256;

// Must return a key of the Frame Rate dropdown built in the constructor, whose handler maps the
// key back. A new rate needs a case here, an item there and a branch in that handler.
juce::String frameRateKey (ProjectSettings::FrameRate rate)
{
    switch (rate)
    {
        case ProjectSettings::FrameRate::Fps23976:
            return "23976";
        case ProjectSettings::FrameRate::Fps24:
            return "24";
        case ProjectSettings::FrameRate::Fps25:
            return "25";
        case ProjectSettings::FrameRate::Fps2997:
            return "2997";
    }
    // Reached for a value outside the four cases; the dropdown's handler falls back to 24 fps as
    // well, so both directions agree.
    return "24";
}

/** The index a template key stands for, or -1: only plain decimal digits name one. */
int templateIndexOf (const juce::String& key)
{
    // Nine digits are the most that fit an int whatever they are (999999999), so the conversion
    // cannot overflow. "12" gives 12 and "none" gives -1; the upper bound is left to the caller,
    // who knows the list.
    if (key.isEmpty() || key.length() > 9 || ! key.containsOnly ("0123456789"))
        return -1;
    return key.getIntValue();
}
} // namespace

//==============================================================================
juce::File getResourcesDirectory()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("Resources");
}

// The folder may be absent: the constructor tests for a directory before it lists anything.
juce::File getInstalledTemplatesDirectory()
{
    return getResourcesDirectory().getChildFile ("Templates");
}

juce::File defaultProjectSaveDirectory()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents.isDirectory())
        return documents;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

//==============================================================================
NewProjectPanel::NewProjectPanel (const juce::File& templatesDirectory)
{
    // The name starts empty, not with the settings' own default name.
    settings.applyDto (ProjectSettingsDto {});
    // Set before the rows are built, because the Location row's first text is made from it.
    location = defaultProjectSaveDirectory();

    // addRow appends, so the rows below must be added in the order of the Row enum or getRow
    // returns the wrong one.
    auto nameRow = BasicSettingComponent::textInput ("Project Name");
    // Taken before the row is moved into addRow. The handler that captures the pointer belongs to
    // the row itself, so it cannot outlive what it points to; the later rows do the same.
    auto* name = nameRow.get();
    addRow (std::move (nameRow), settings.getProjectName());
    name->setPreferredControlWidth (150);
    name->onChange = [this, name]
    {
        settings.setProjectName (name->getValue());
        // The name is the last part of the path in the Location row, so that row changes with it.
        showProjectFolder();
        setMessage ({});
    };

    auto locationRowComponent = BasicSettingComponent::textWithButton ("Location", "Choose...");
    locationRowComponent->onButtonClicked = [this] { chooseLocation(); };
    addRow (std::move (locationRowComponent),
            NewProjectFolderCheck::projectFolderPath (location, settings.getProjectName()));

    auto formatRow = BasicSettingComponent::dropdown (
        "Session Format",
        {{"Mono", "Mono"}, {"Stereo", "Stereo"}, {"LCR", "LCR"}, {"Quad", "Quad"}, {"FiveOne", "5.1"}});
    auto* format = formatRow.get();
    addRow (std::move (formatRow), ChannelsFormatToToken (settings.getSessionFormat()));
    format->onChange = [this, format]
    {
        // A token that names no format becomes Stereo, so the settings hold a valid format
        // whatever the control returns.
        settings.setSessionFormat (ChannelsFormatFromToken (format->getValue()).value_or (ChannelsFormat::Stereo));
        setMessage ({});
    };

    auto rateRow = BasicSettingComponent::dropdown ("Sample Rate", {{"44100", "44.1 kHz"}, {"48000", "48 kHz"}});
    auto* rate = rateRow.get();
    // Any rate but 44.1 kHz is shown as 48 kHz, the same test buildDto makes, so the row and the
    // record agree.
    addRow (std::move (rateRow),
            settings.getSampleRate() != ProjectSettings::SampleRate::Rate44100 ? "48000" : "44100");
    rate->onChange = [this, rate]
    {
        settings.setSampleRate (rate->getValue() == "44100" ? ProjectSettings::SampleRate::Rate44100
                                                            : ProjectSettings::SampleRate::Rate48000);
        setMessage ({});
    };

    auto depthRow = BasicSettingComponent::dropdown (
        "Bit Depth", {{"16", "16 bits"}, {"24", "24 bits"}, {"32", "32 bits"}, {"64", "64 bits"}});
    auto* depth = depthRow.get();
    addRow (std::move (depthRow), juce::String (ProjectSettings::bitsOf (settings.getBitDepth())));
    depth->onChange = [this, depth]
    {
        const auto bits = depth->getValue().getIntValue();
        // Text that is not a number parses as 0 and ends, like any other unlisted value, at 24
        // bits.
        settings.setBitDepth (bits == 16   ? ProjectSettings::BitDepth::Bits16
                              : bits == 32 ? ProjectSettings::BitDepth::Bits32
                              : bits == 64 ? ProjectSettings::BitDepth::Bits64
                                           : ProjectSettings::BitDepth::Bits24);
        setMessage ({});
    };

    auto frameRow = BasicSettingComponent::dropdown (
        "Frame Rate", {{"23976", "23.976 fps"}, {"24", "24 fps"}, {"25", "25 fps"}, {"2997", "29.97 fps"}});
    auto* frame = frameRow.get();
    addRow (std::move (frameRow), frameRateKey (settings.getFrameRate()));
    frame->onChange = [this, frame]
    {
        const auto key = frame->getValue();
        settings.setFrameRate (key == "23976"  ? ProjectSettings::FrameRate::Fps23976
                               : key == "25"   ? ProjectSettings::FrameRate::Fps25
                               : key == "2997" ? ProjectSettings::FrameRate::Fps2997
                                               : ProjectSettings::FrameRate::Fps24);
        setMessage ({});
    };

    // Listed in the order the folder gives them; an unreadable name falls back to the file's.
    std::vector<SelectableList::Item> templateItems {{noTemplateKey, "No template"}};
    std::vector<juce::File> templateFiles;
    if (templatesDirectory.isDirectory())
    {
        for (const auto& file : templatesDirectory.findChildFiles (juce::File::findFiles, false, "*.bmtemplate",
                                                                   juce::File::FollowSymlinks::yes))
        {
            if ((int) templateFiles.size() >= maxTemplates)
                break;
            auto label = TemplateLoader::readTemplateName (file);
            if (label.isEmpty())
                label = file.getFileNameWithoutExtension();
            // The key is the list's size before the file is added, so the first template gets "0"
            // and each key equals its file's index. Adding the file first would shift them all by
            // one.
            templateItems.push_back ({juce::String ((int) templateFiles.size()), label});
            templateFiles.push_back (file);
        }
    }
    auto templateRowComponent = BasicSettingComponent::dropdown ("Template", templateItems);
    auto* templ = templateRowComponent.get();
    addRow (std::move (templateRowComponent), noTemplateKey);
    // The file list moves into the handler and is fixed from then on: a template added to the
    // folder later does not appear in this panel.
    templ->onChange = [this, templ, files = std::move (templateFiles)]
    {
        const auto index = templateIndexOf (templ->getValue());
        if (index >= 0 && index < (int) files.size())
            chosenTemplate = files[(size_t) index];
        else
            chosenTemplate.reset();
        setMessage ({});
    };

    // Starts at 1 to make one separator fewer than there are rows, seven rows giving six; all rows
    // must have been added by now.
    for (size_t i = 1; i < rows.size(); ++i)
        addAndMakeVisible (*separators.emplace_back (std::make_unique<Separator>()));

    addAndMakeVisible (createButton);
    createButton.onClick = [this]
    {
        // Tested at the click, so the owner may set onCreate after construction.
        if (onCreate)
            onCreate (buildDto());
    };
}

NewProjectPanel::~NewProjectPanel() = default;

// Takes ownership and appends, which fixes the row's index. The value is set without notification,
// so filling a row never counts as an edit.
void NewProjectPanel::addRow (std::unique_ptr<BasicSettingComponent> row, const juce::String& value)
{
    addAndMakeVisible (*row);
    row->setValue (value, juce::dontSendNotification);
    rows.push_back (std::move (row));
}

ProjectSettingsDto NewProjectPanel::buildDto() const
{
    ProjectSettingsDto dto;
    dto.projectName = settings.getProjectName();
    dto.sessionFormat = settings.getSessionFormat();
    dto.sampleRate = settings.getSampleRate() != ProjectSettings::SampleRate::Rate44100 ? 48000.0 : 44100.0;
    dto.bitDepth = ProjectSettings::bitsOf (settings.getBitDepth());
    dto.sessionStartTimecode = settings.getSessionStartTimecode();
    dto.frameRate = (float) ProjectSettings::framesPerSecond (settings.getFrameRate());
    dto.templateFile = chosenTemplate;
    // The name is not checked here: an empty one gives the location itself, so a record can name a
    // folder that NewProjectFolderCheck::check refuses.
    dto.projectDirectory = NewProjectFolderCheck::projectFolder (location, dto.projectName);
    return dto;
}

void NewProjectPanel::showProjectFolder()
{
    getRow (locationRow)
        .setValue (NewProjectFolderCheck::projectFolderPath (location, settings.getProjectName()),
                   juce::dontSendNotification);
}

void NewProjectPanel::chooseLocation()
{
    // Kept in a member because the answer arrives through a callback after this method has
    // returned.
    fileChooser = std::make_unique<juce::FileChooser> ("Choose project location", ui::folderChooserStart (location),
                                                       juce::String(), true);
    // The panel may be deleted while the dialog is open; the pointer then reads null and the
    // answer is dropped.
    juce::Component::SafePointer<NewProjectPanel> safeThis (this);
    KeyboardFocusReturn::launchChooser (*fileChooser,
                                        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                        [safeThis] (const juce::File& result)
                                        {
                                            if (safeThis != nullptr)
                                                safeThis->locationChosen (result);
                                        });
}

void NewProjectPanel::locationChosen (const juce::File& result)
{
    if (result == juce::File() || ! result.isDirectory())
        return;
    location = result;
    showProjectFolder();
    setMessage ({});
}

void NewProjectPanel::setMessage (const juce::String& text)
{
    // Row handlers clear the message on every change, so an unchanged text must not cost a
    // repaint.
    if (message == text)
        return;
    message = text;
    repaint (getMessageArea());
}

// The strip left of the button, with a margin of 24 and a gap of 16: in a panel 600 wide the
// button starts at 456 and the strip is 416 wide. It follows the button's bounds, so it is right
// only after resized.
juce::Rectangle<int> NewProjectPanel::getMessageArea() const
{
    const auto button = createButton.getBounds();
    return {24, button.getY(), juce::jmax (0, button.getX() - 16 - 24), button.getHeight()};
}

// Seven rows of 32 and six separators of 1 from y = 24 end at 254; after a gap of 16 the button
// spans 270 to 306.
void NewProjectPanel::resized()
{
    const int w = getWidth();
    int y = 24;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i]->setBounds (24, y, w - 48, 32);
        y += 32;
        // The last row has no separator below it.
        if (i < separators.size())
        {
            separators[i]->setBounds (24, y, w - 48, 1);
            y += 1;
        }
    }
    y += 16;
    createButton.setBounds (w - 144, y, 120, 36);
}

void NewProjectPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("NewProjectPanel", *this, g);
    g.fillAll (juce::Colour (0xff1a171c));
    if (message.isNotEmpty())
    {
        g.setColour (juce::Colour (0xffe64553));
        g.setFont (Fonts::p (13.0f, Fonts::regular));
        // Up to two lines; a minimum scale of 1.0 keeps the letters from being squeezed to fit.
        g.drawFittedText (message, getMessageArea(), juce::Justification::centredRight, 2, 1.0f);
    }
}
