#pragma once

#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

/** The "Current shot" box at the top of the side panel: the name of the video shot under
    the edit cursor, renamed in place through an inline call-out. Without a shot under the
    cursor it shows the grey "No shot at cursor" and takes no clicks.

    It has no timer: every property change of the edit state tree (cursor, selection, the
    video revision that the shot actions bump) schedules one refresh, coalesced to one per
    pass of the message loop.

    The call-out renames the shot that was under the cursor when it opened, by id: moving
    the cursor while it is open does not move the rename to another shot, and a shot that
    went meanwhile is renamed nowhere.

    Message thread only. The edit outlives the panel.
*/
class ShotContextPanel : public PrimaryContainer, public juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    explicit ShotContextPanel (Edit& edit);
    ~ShotContextPanel() override;

    /** Shows the shot under the cursor now (or the placeholder). */
    void refreshCurrentShotName();

    /** Opens the rename call-out over the name field; nothing while the field is disabled. */
    void showRenameShotCallout();

    /** The name of the shot under the cursor, or an empty String. */
    juce::String resolveCurrentShotName() const;

    /** Renames the shot under the cursor to the field's trimmed text, when not blank, then
        refreshes. */
    void commitShotRename();

    EditableText& getShotNameField() noexcept { return shotNameField; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

private:
    void handleAsyncUpdate() override;

    Edit& edit;
    juce::Label nameLabel;
    EditableText shotNameField {{}};
    juce::ValueTree editStateTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShotContextPanel)
};
