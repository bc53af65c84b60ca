#pragma once

/** The timeline clipboard as the edit holds it. The clipboard belongs to one edit and lives
    as long as it, but what it holds (a cut or copied range with its tracks' content) is the
    editing layer's: that layer's `TimelineClipboardService` is the one implementation, and
    it attaches itself to an edit on first use (TimelineClipboardService::of).

    Message thread only.
*/
class IEditClipboard
{
public:
    virtual ~IEditClipboard() = default;

    /** True when a payload is stored. */
    virtual bool hasPayload() const noexcept = 0;

    /** Drops the stored payload. */
    virtual void clear() noexcept = 0;
};
