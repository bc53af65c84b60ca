/*
 * Feeds the level meter once per refresh tick: it takes a snapshot from the provider, silences the
 * peaks unless the transport plays, and then advances the meter's ballistics by the elapsed time.
 * The listener registration lasts from constructor to destructor.
 */
#include "Gui/Panels/HeaderBar/GlobalLevelMeter.h"

#include "Audio/MeteringProvider.h"
#include "Audio/Transport.h"
#include "Model/Edit.h"

GlobalLevelMeter::GlobalLevelMeter (PlaybackUiRefreshController& controller, const Edit* editToUse,
                                    MeteringProvider* meteringProvider)
    : SecondaryContainer (editToUse), refreshController (controller), edit (editToUse), provider (meteringProvider)
{
    addAndMakeVisible (meter);
    refreshController.addListener (this);
}

GlobalLevelMeter::~GlobalLevelMeter()
{
    refreshController.removeListener (this);
}

void GlobalLevelMeter::setMeteringProvider (MeteringProvider* newProvider)
{
    provider = newProvider;
    outputTrackId.clear();
}

int GlobalLevelMeter::getPreferredWidth() const
{
    return meter.getPreferredWidth() + 16;
}

const juce::String& GlobalLevelMeter::resolveOutputTrackId()
{
    if (outputTrackId.isEmpty())
        outputTrackId = "master";
    return outputTrackId;
}

void GlobalLevelMeter::playbackUiRefreshTick (float deltaSeconds)
{
    // Without a provider the ballistics do not advance either, so the meter stays as it was.
    if (provider == nullptr)
        return;
    auto snapshot = provider->getTrackSnapshot (resolveOutputTrackId(), MeteringTapPoint::Pre);
    // A missing edit or transport counts as stopped.
    const auto* transport = edit != nullptr ? edit->getTransport().get() : nullptr;
    if (transport == nullptr || ! transport->playing.load (std::memory_order_acquire))
        snapshot.peak.fill (0.0f); // the channel count stays: the bars fall rather than vanish
    // The new levels go in first, so that this tick's ballistics already move towards them.
    meter.setMeterLevelSnapshot (snapshot);
    meter.tickBallistics (deltaSeconds);
}

void GlobalLevelMeter::resized()
{
    meter.setBounds (getContainerBounds().reduced (4, 0));
}
