#pragma once

#include <juce_core/juce_core.h>

/** Receives the reports of an offline render (and of the offline processor's own preview).

    Message thread only: the offline jobs post every call through the message queue. A job
    holds its listener through a weak reference and drops its calls once the listener is
    gone, so destroying a listener while a job still runs, or while its calls are queued,
    is safe; owners still cancel their job (cancelAndWait) before they go.
*/
class IOfflineProcessorListener
{
public:
    virtual ~IOfflineProcessorListener() = default;

    /** The offline processor window's live preview reached its end. */
    virtual void onPreviewFinished() = 0;

    /** Fraction of the render done so far, 0 to 1. */
    virtual void onRenderProgress (float progress) = 0;

    /** The render is complete; its files are in place and its results may be read. */
    virtual void onRenderFinished() = 0;

    /** The render failed and ended; the message says what went wrong. */
    virtual void onRenderError (const juce::String& message) = 0;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (IOfflineProcessorListener)
};
