#include "Editing/TimelineClipboardService.h"

#include <utility>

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
