#pragma once

#include "Editing/TimelineClipboardPayload.h"
#include "Model/IEditClipboard.h"

#include <juce_core/juce_core.h>

#include <optional>

class Edit;

/** The edit's timeline clipboard: at most one payload, in memory only (the system
    clipboard is never touched and nothing is saved). Starts empty. The edit owns it
    (IEditClipboard); `of` attaches one to an edit on first use.

    Message thread only.
*/
class TimelineClipboardService final : public IEditClipboard
{
public:
    TimelineClipboardService() = default;

    /** The edit's clipboard, attached empty on the first call. */
    static TimelineClipboardService& of (Edit& edit);

    /** Stores the payload, replacing the one held; an invalid payload clears the store
        instead, so a stored payload is always valid. */
    void setPayload (TimelineClipboardPayload newPayload);

    /** Drops the stored payload. */
    void clear() noexcept override;

    /** True when a valid payload is stored. */
    bool hasPayload() const noexcept override;

    /** The stored payload, or null when there is none. Valid until the next setPayload or
        clear. */
    const TimelineClipboardPayload* getPayload() const noexcept;

private:
    //==============================================================================
    std::optional<TimelineClipboardPayload> payload;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineClipboardService)
};
