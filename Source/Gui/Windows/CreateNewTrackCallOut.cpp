#include "Gui/Windows/CreateNewTrackCallOut.h"

#include "Model/GroupFolder.h"

CreateNewTrackCallOut::CreateNewTrackCallOut (OnCreate onCreateToUse, SelectedFolderContext contextToUse)
    : onCreate (std::move (onCreateToUse)), context (std::move (contextToUse))
{
    addAndMakeVisible (nameField);
    addAndMakeVisible (countField);
    addAndMakeVisible (createButton);
    createButton.onClick = [this] { triggerPrimaryAction(); };
    focusOrder.setComponents ({&nameField, &countField});
    for (auto* field : {&nameField, &countField})
    {
        field->onTabRequested = [this, field] (bool back) { focusOrder.focusNext (field, back); };
        // The field takes Return and Escape itself; the panel acts on them after the field's
        // key handling has returned, since closing deletes the field.
        field->onReturnKey = [safe = juce::Component::SafePointer<CreateNewTrackCallOut> (this)]
        {
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe != nullptr)
                        safe->triggerPrimaryAction();
                });
        };
        field->onEscapeKey = [safe = juce::Component::SafePointer<CreateNewTrackCallOut> (this)]
        {
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe != nullptr)
                        safe->triggerSecondaryAction();
                });
        };
    }
}

CreateNewTrackCallOut::~CreateNewTrackCallOut() = default;

void CreateNewTrackCallOut::contentResize (juce::Rectangle<int> area)
{
    auto line = area.reduced (8).removeFromTop (28);
    countField.setBounds (line.removeFromRight (60));
    line.removeFromRight (8);
    nameField.setBounds (line);
}

void CreateNewTrackCallOut::resizeFooter (juce::Rectangle<int> area)
{
    createButton.setBounds (area.reduced (8, 4).removeFromRight (100));
}

void CreateNewTrackCallOut::focusInitialField()
{
    if (nameField.isShowing())
        focusOrder.focusFirst();
}

void CreateNewTrackCallOut::triggerPrimaryAction()
{
    AddTracksCommand::Request request;
    request.count = nameField.getText().trim().isEmpty() ? 0 : countField.getText().getIntValue();
    request.type = TrackType::Audio;
    request.name = nameField.getText().trim();
    if (context.folderTrackId.isNotEmpty())
    {
        request.parentKind = AddTracksCommand::ParentKind::InFolder;
        request.parentFolderTrackId = context.folderTrackId;
    }
    else
    {
        // Every track lives in a folder: without a selected one the tracks go into the first
        // standard group folder, so that an empty project can get its first tracks.
        request.categoryKey = getStandardGroupFolders().front().key;
    }
    if (onCreate && request.count > 0)
        onCreate ({request});
    requestClose();
}
