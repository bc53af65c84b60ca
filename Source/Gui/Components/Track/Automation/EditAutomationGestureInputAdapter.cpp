/*
 * Gates gestures by the transport state on their way to the automation manager. The list of begun
 * ids ties the calls together: a begin adds its id, and an end removes it and forwards on the
 * strength of having found it.
 */
#include "Gui/Components/Track/Automation/EditAutomationGestureInputAdapter.h"

#include "Automation/AutomationManager.h"
#include "Audio/Transport.h"
#include "Model/Edit.h"

#include <algorithm>

EditAutomationGestureInputAdapter::EditAutomationGestureInputAdapter (Edit& e) : edit (e) {}

EditAutomationGestureInputAdapter::~EditAutomationGestureInputAdapter() = default;

bool EditAutomationGestureInputAdapter::isPlaying() const
{
    // A copy keeps the transport alive for the call.
    const auto transport = edit.getTransport();
    return transport != nullptr && transport->playing.load();
}

void EditAutomationGestureInputAdapter::beginGesture (const ParameterId& id, float value)
{
    if (! id.isValid() || ! isPlaying())
        return;

    edit.getAutomationManager().beginPreviewLaneGesture (id, value);

    // An id is listed once however often it begins, so a single end clears it.
    if (std::find (begun.begin(), begun.end(), id) == begun.end())
        begun.push_back (id);
}

void EditAutomationGestureInputAdapter::updateGesture (const ParameterId& id, float value)
{
    if (! id.isValid())
        return;

    edit.getAutomationManager().updatePreviewGesture (id, value);
}

void EditAutomationGestureInputAdapter::endGesture (const ParameterId& id, float value)
{
    if (! id.isValid())
        return;

    const auto found = std::find (begun.begin(), begun.end(), id);
    const bool wasBegun = found != begun.end();

    // The erase invalidates the iterator, which is why wasBegun was worked out beforehand.
    if (wasBegun)
        begun.erase (found);

    if (wasBegun || isPlaying())
        edit.getAutomationManager().endPreviewGesture (id, value);
}
