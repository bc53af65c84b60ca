#include "App/ImportConversionHost.h"

#include "Audio/RateConvertedCopy.h"
#include "Audio/SampleRateConversionJob.h"
#include "Debug/DiagnosticLog.h"
#include "Gui/Components/Common/ui/IModalPanelHost.h"
#include "Gui/Windows/ConversionProgressCallOut.h"
#include "Model/ProjectSettings.h"

#include <utility>

ImportConversionHost::ImportConversionHost (IModalPanelHost& host, ShowAlert alert, int delayMs)
    : callOuts (host), showAlert (std::move (alert)), progressDelayMs (delayMs)
{
    callOuts.addListener (this);
}

ImportConversionHost::~ImportConversionHost()
{
    callOuts.removeListener (this);
    closeProgress();
    stopConversion();
    waitingPlacement = nullptr;
    finishedJob.reset();
}

ImportClipFromDraftCommand::Host ImportConversionHost::makeCommandHost()
{
    ImportClipFromDraftCommand::Host host;
    host.convert = [this] (const ImportClipFromDraftCommand::RateConversion& request, std::function<void()> done)
    { return convert (request, std::move (done)); };
    host.showFailure = [this] (const juce::String& reason) { showFailure (reason); };
    host.showNotice = [this] (const juce::String& notice) { showNotice (notice); };
    return host;
}

bool ImportConversionHost::convert (const ImportClipFromDraftCommand::RateConversion& request,
                                    std::function<void()> continuation)
{
    // One at a time. The alert shows once the host is idle, which is mostly after the running
    // conversion's call-out has closed: it is worded for then.
    if (job != nullptr)
    {
        debug::writeDiagnostic ("[ImportConversionHost] refused while converting file=" +
                                request.source.getFullPathName());
        showFailure ("\"" + request.source.getFileName() + "\" was not imported: \"" + sourceName +
                     "\" was being converted for this project, and files are converted one at a time. Import it "
                     "again once that conversion is done.");
        return false;
    }

    onConverted = std::move (continuation);
    sourceName = request.source.getFileName();
    progress = 0.0;
    progressMessage = "Converting \"" + request.source.getFileName() + "\" to " +
                      ProjectSettings::describeRate (request.sampleRate) + " for this project";
    job = std::make_unique<SampleRateConversionJob> (request.source, request.copy, request.sampleRate,
                                                     static_cast<IOfflineProcessorListener*> (this),
                                                     request.beforeMakingFile);
    job->startThread();

    if (progressDelayMs <= 0)
        showProgress();
    else
        startTimer (progressDelayMs);
    return true;
}

void ImportConversionHost::showFailure (const juce::String& reason)
{
    say (reason, 2);
}

void ImportConversionHost::showNotice (const juce::String& notice)
{
    say (notice, 1);
}

void ImportConversionHost::say (const juce::String& message, int severity)
{
    MessageCallOut::Config alert;
    alert.title = "Import clip";
    alert.message = message;
    alert.severity = severity;
    if (showAlert != nullptr)
        showAlert (std::move (alert));
    else
        callOuts.postMessage (std::move (alert));
}

void ImportConversionHost::cancel()
{
    closeProgress();
    stopConversion();
}

ConversionProgressCallOut* ImportConversionHost::getProgressCallOut() const noexcept
{
    return progressCallOut.getComponent();
}

//==============================================================================
void ImportConversionHost::onRenderProgress (float fraction)
{
    progress = fraction;
    if (auto* callOut = progressCallOut.getComponent())
        callOut->setProgress (fraction);
}

void ImportConversionHost::onRenderFinished()
{
    stopTimer();
    closeProgress();
    // The job holds the copy's prepared peaks until the import has opened the copy.
    finishedJob = std::move (job);
    waitingPlacement = std::exchange (onConverted, nullptr);
    placeWhenIdle();
}

void ImportConversionHost::placeWhenIdle()
{
    // A call-out of the user's stays: the import, and the question it may ask, wait for it.
    if (callOuts.hasActivePanel())
        return;
    const auto finished = std::move (finishedJob);
    if (const auto continuation = std::exchange (waitingPlacement, nullptr))
        continuation();
}

void ImportConversionHost::onRenderError (const juce::String& message)
{
    closeProgress();
    stopConversion();
    showFailure (message);
}

void ImportConversionHost::modalPanelClosed (ModalPanel&)
{
    // Whatever kept the progress or the import waiting has closed (its own close request
    // reaches here, too, after the conversion was stopped or ended: then the progress is no
    // longer due).
    if (callOuts.hasActivePanel())
        return;
    if (progressDue && job != nullptr && progressCallOut == nullptr)
        showProgress();
    else if (waitingPlacement != nullptr)
        placeWhenIdle();
}

void ImportConversionHost::timerCallback()
{
    stopTimer();
    if (job != nullptr)
        showProgress();
}

void ImportConversionHost::showProgress()
{
    progressDue = true;
    // Never over the user's call-out: the progress waits until it closes.
    if (callOuts.hasActivePanel())
        return;
    // The call-out's Cancel runs before it closes itself: only the conversion is stopped here.
    auto callOut = std::make_unique<ConversionProgressCallOut> (progressMessage,
                                                                [this]
                                                                {
                                                                    progressCallOut = nullptr;
                                                                    stopConversion();
                                                                });
    callOut->setProgress (progress);
    progressCallOut = callOut.get();
    callOuts.showModalPanel (std::move (callOut));
}

void ImportConversionHost::closeProgress()
{
    progressDue = false;
    if (auto* callOut = progressCallOut.getComponent())
    {
        progressCallOut = nullptr;
        callOut->requestClose();
    }
}

void ImportConversionHost::stopConversion()
{
    progressDue = false;
    stopTimer();
    onConverted = nullptr;
    if (job != nullptr)
    {
        job->cancel();
        job.reset();
    }
}
