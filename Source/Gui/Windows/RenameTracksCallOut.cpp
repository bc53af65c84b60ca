#include "Gui/Windows/RenameTracksCallOut.h"

RenameTracksCallOut::RenameTracksCallOut (std::vector<RowEntry> rowsToUse, OnRename onRenameToUse)
    : rows (std::move (rowsToUse)), onRename (std::move (onRenameToUse))
{
    for (const auto& row : rows)
    {
        fields.push_back (std::make_unique<EditableText> (row.currentName));
        addAndMakeVisible (*fields.back());
    }
    std::vector<juce::Component*> order;
    for (auto& field : fields)
    {
        auto* raw = field.get();
        raw->onTabRequested = [this, raw] (bool back) { focusOrder.focusNext (raw, back); };
        // The field takes Return and Escape itself; the panel acts on them after the field's
        // key handling has returned, since closing deletes the field.
        raw->onReturnKey = [safe = juce::Component::SafePointer<RenameTracksCallOut> (this)]
        {
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe != nullptr)
                        safe->triggerPrimaryAction();
                });
        };
        raw->onEscapeKey = [safe = juce::Component::SafePointer<RenameTracksCallOut> (this)]
        {
            juce::MessageManager::callAsync (
                [safe]
                {
                    if (safe != nullptr)
                        safe->triggerSecondaryAction();
                });
        };
        order.push_back (raw);
    }
    focusOrder.setComponents (std::move (order));
}

RenameTracksCallOut::~RenameTracksCallOut() = default;

void RenameTracksCallOut::contentResize (juce::Rectangle<int> area)
{
    area = area.reduced (8);
    for (auto& field : fields)
    {
        field->setBounds (area.removeFromTop (28));
        area.removeFromTop (4);
    }
}

void RenameTracksCallOut::focusInitialField()
{
    if (! fields.empty() && fields.front()->isShowing())
        focusOrder.focusFirst();
}

void RenameTracksCallOut::triggerPrimaryAction()
{
    std::vector<RenameTracksCommand::Request> requests;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto name = fields[i]->getText().trim();
        if (name.isNotEmpty() && name != rows[i].currentName)
            requests.push_back ({rows[i].trackId, name});
    }
    if (onRename && ! requests.empty())
        onRename (requests);
    requestClose();
}
