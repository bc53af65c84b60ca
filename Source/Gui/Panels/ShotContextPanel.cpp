/*
 * Keeps a read-only field in step with the video shot under the edit cursor and turns a click on
 * that field into a rename. A property change on the state tree only schedules an async update;
 * the refresh then asks VideoShotActionContext again, so no shot is cached between refreshes. The
 * rename path hands the call-out callbacks that run later, reach the panel through a safe pointer
 * and end in the same refresh.
 */
#include "Gui/Panels/ShotContextPanel.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"
#include "Model/Edit.h"
#include "Model/RenameCurrentVideoShotAction.h"
#include "Model/VideoShotActionContext.h"

ShotContextPanel::ShotContextPanel (Edit& editToUse)
    : PrimaryContainer (&editToUse), edit (editToUse), editStateTree (editToUse.getEditState().getRoot())
{
    setTitle ("Current shot");

    nameLabel.setText ("Name", juce::dontSendNotification);
    nameLabel.setFont (Fonts::p (12.0f, Fonts::regular));
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xff8e8694));
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (nameLabel);

    shotNameField.setFont (Fonts::p (13.0f, Fonts::regular));
    shotNameField.setTextToShowWhenEmpty ("No shot at cursor", juce::Colour (0xff8e8694));
    shotNameField.setReadOnly (true);
    shotNameField.setCaretVisible (false);
    // The panel listens to the field itself; false leaves out clicks on components nested inside
    // it.
    shotNameField.addMouseListener (this, false);
    addAndMakeVisible (shotNameField);

    // JUCE ties listeners to the ValueTree object they were added on, so the tree has to be a
    // member that lives as long as the panel.
    editStateTree.addListener (this);
    refreshCurrentShotName();
}

ShotContextPanel::~ShotContextPanel()
{
    shotNameField.removeMouseListener (this);
    editStateTree.removeListener (this);
    // Comes after the listener is removed: a change arriving in between could otherwise schedule
    // another update.
    cancelPendingUpdate();
}

void ShotContextPanel::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    triggerAsyncUpdate();
}

void ShotContextPanel::handleAsyncUpdate()
{
    refreshCurrentShotName();
}

juce::String ShotContextPanel::resolveCurrentShotName() const
{
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    return current.has_value() ? current->shotName : juce::String();
}

void ShotContextPanel::refreshCurrentShotName()
{
    const auto name = resolveCurrentShotName();
    // The enabled state doubles as the sign that there is a name to edit; mouseUp and
    // showRenameShotCallout both test it.
    shotNameField.setEnabled (name.isNotEmpty());
    if (shotNameField.getText() != name)
        shotNameField.setContent (name);
}

void ShotContextPanel::mouseUp (const juce::MouseEvent& event)
{
    if (event.eventComponent == &shotNameField && shotNameField.isEnabled())
        showRenameShotCallout();
}

void ShotContextPanel::showRenameShotCallout()
{
    if (! shotNameField.isEnabled())
        return;
    // Resolved afresh, not taken from the last refresh, which may lag behind the tree by one
    // pending update.
    const auto current = VideoShotActionContext::resolveCurrentShotAtCursor (edit);
    if (! current.has_value())
        return;

    TextEditTooltipCallout::Config config;
    config.value = shotNameField.getText();
    config.selectAllOnOpen = true;
    config.commitOnFocusLost = true;
    juce::Component::SafePointer<ShotContextPanel> safe (this);
    // The ids are copied into the callback, and the panel is held weakly because it may be gone
    // when the text is committed.
    config.onCommit = [safe, videoId = current->videoId, shotId = current->shotId] (const juce::String& text)
    {
        if (safe == nullptr)
            return;
        const auto trimmed = text.trim();
        if (trimmed.isNotEmpty())
            RenameCurrentVideoShotAction::runForShot (safe->edit, videoId, shotId, trimmed);
        // Runs for blank text too, so the field shows the model's name again.
        safe->refreshCurrentShotName();
    };
    config.onDismiss = [safe]
    {
        if (safe != nullptr)
            safe->refreshCurrentShotName();
    };
    TextEditTooltipCallout::showAtScreenBounds (shotNameField.getScreenBounds(), getParentComponent(), std::move (config));
}

void ShotContextPanel::commitShotRename()
{
    const auto trimmed = shotNameField.getText().trim();
    if (trimmed.isNotEmpty())
        RenameCurrentVideoShotAction::run (edit, trimmed);
    refreshCurrentShotName();
}

void ShotContextPanel::resized()
{
    const auto area = getContainerBounds();
    // Each size is limited by what is left. An area 50 high gives 34 inside the margins: label 18,
    // gap 6, field 10.
    const int innerWidth = std::max (0, area.getWidth() - 16);
    const int innerHeight = std::max (0, area.getHeight() - 16);
    const int labelHeight = std::min (innerHeight, 18);
    nameLabel.setBounds (area.getX() + 8, area.getY() + 8, innerWidth, labelHeight);
    const int rest = innerHeight - labelHeight;
    const int gap = std::min (rest, 6);
    shotNameField.setBounds (area.getX() + 8, area.getY() + 8 + labelHeight + gap, innerWidth, std::min (rest - gap, 24));
}
