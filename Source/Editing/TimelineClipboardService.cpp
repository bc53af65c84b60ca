/*
 * Attaches the edit's clipboard on demand and filters what goes in and out: setPayload turns an
 * invalid payload into a clear, and getPayload hands out a pointer only when hasPayload accepts
 * what is stored.
 */
#include "Editing/TimelineClipboardService.h"

#include "Model/Edit.h"

#include <utility>

TimelineClipboardService& TimelineClipboardService::of (Edit& edit)
{
    // The edit holds no other kind of clipboard: this is the only place that attaches one.
    if (auto* attached = dynamic_cast<TimelineClipboardService*> (edit.getClipboard()))
        return *attached;

    auto created = std::make_unique<TimelineClipboardService>();
    // Taken before the move, which leaves `created` null.
    auto& service = *created;
    edit.attachClipboard (std::move (created));
    return service;
}

void TimelineClipboardService::setPayload (TimelineClipboardPayload newPayload)
{
    if (! newPayload.isValid())
    {
        clear();
        return;
    }

    payload = std::move (newPayload);
}

void TimelineClipboardService::clear() noexcept
{
    payload.reset();
}

bool TimelineClipboardService::hasPayload() const noexcept
{
    return payload.has_value() && payload->isValid();
}

const TimelineClipboardPayload* TimelineClipboardService::getPayload() const noexcept
{
    return hasPayload() ? &*payload : nullptr;
}
