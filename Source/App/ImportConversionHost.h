#pragma once

#include "Audio/IOfflineProcessorListener.h"
#include "Editing/ImportClipFromDraftCommand.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ConversionProgressCallOut;
class SampleRateConversionJob;

/** Runs the import command's sample-rate conversions for the main window
    (ImportClipFromDraftCommand::Host): one at a time, each on a thread of its own
    (SampleRateConversionJob); an import asked for while one runs is refused, and says so. A
    conversion still running after a moment shows its progress in a call-out of the main
    window's host, with "Cancel"; a cancelled one places nothing and leaves no copy. A failed
    one closes its call-out and shows its reason in an alert "Import clip"; nothing is placed.
    A completed one closes its call-out and the import goes on (the command's continuation).
    What a placed import changed that the user would not see (a track narrowed under wider
    clips) is said in an alert "Import clip" too.

    A conversion never takes a call-out from the user: its progress shows only while the host
    shows nothing (a call-out open when the moment comes keeps the progress waiting until it
    closes), and the import a completed conversion goes on with (with its question, when it
    cuts into clips) waits in the same way, while the conversion itself runs on. The progress
    stays within reach while the conversion runs: a call-out that replaced it (a command's, a
    confirmation) brings it back, with its current share and "Cancel", as soon as that one
    closes. The alerts are posted (by showAlert, or to the host without one), so they wait
    for an idle host and never replace it.

    Message thread only. The call-out host must outlive this object. Destroying it cancels a
    running conversion: the main window destroys it before the command center whose
    continuations it holds.
*/
class ImportConversionHost final : private IOfflineProcessorListener,
                                   private IModalPanelHost::Listener,
                                   private juce::Timer
{
public:
    using ShowAlert = std::function<void (MessageCallOut::Config)>;
    /** How long a conversion runs unseen before its progress shows. */
    static constexpr int defaultProgressDelayMs = 400;

    /** Alerts go to showAlert when it is set (the main window's postAlert), else they are
        posted to the call-out host. */
    ImportConversionHost (IModalPanelHost& callOuts, ShowAlert showAlert, int progressDelayMs = defaultProgressDelayMs);
    ~ImportConversionHost() override;

    /** The command's host, bound to this object: its convert, showFailure and showNotice. */
    ImportClipFromDraftCommand::Host makeCommandHost();

    /** Starts the conversion and returns true; while another one runs, refuses: shows why
        and returns false, and the running one goes on. */
    bool convert (const ImportClipFromDraftCommand::RateConversion& request, std::function<void()> onConverted);
    /** An alert "Import clip" with the reason. */
    void showFailure (const juce::String& reason);
    /** A notice "Import clip" (amber, "OK" only): what a placed import changed. */
    void showNotice (const juce::String& notice);
    /** Cancels the running conversion, closing its call-out: no copy is left, nothing placed. */
    void cancel();

    bool isConverting() const noexcept { return job != nullptr; }
    /** A completed conversion's import waits for the call-out open when it completed. */
    bool isPlacementWaiting() const noexcept { return waitingPlacement != nullptr; }
    /** The progress call-out while it shows; null otherwise. */
    ConversionProgressCallOut* getProgressCallOut() const noexcept;

private:
    //==============================================================================
    void onPreviewFinished() override {}
    void onRenderProgress (float progress) override;
    void onRenderFinished() override;
    void onRenderError (const juce::String& message) override;
    void modalPanelClosed (ModalPanel& closedPanel) override;
    void timerCallback() override;

    /** Posts an alert "Import clip" with the message, as the main window posts its alerts. */
    void say (const juce::String& message, int severity);
    /** The progress, now if the host shows nothing, else once it does. */
    void showProgress();
    void closeProgress();
    void stopConversion();
    /** The completed conversion's import, once the host shows nothing. */
    void placeWhenIdle();

    IModalPanelHost& callOuts;
    ShowAlert showAlert;
    int progressDelayMs = defaultProgressDelayMs;
    std::unique_ptr<SampleRateConversionJob> job;
    std::function<void()> onConverted;
    /** A completed conversion's import, and its job (which holds the copy's prepared peaks
        until the import has opened the copy), while a call-out keeps them waiting. */
    std::function<void()> waitingPlacement;
    std::unique_ptr<SampleRateConversionJob> finishedJob;
    juce::String sourceName;
    juce::String progressMessage;
    double progress = 0.0;
    /** From the moment the progress first shows until the conversion ends: it belongs on
        screen. */
    bool progressDue = false;
    juce::Component::SafePointer<ConversionProgressCallOut> progressCallOut;

    JUCE_DECLARE_NON_COPYABLE (ImportConversionHost)
};
