#pragma once

#include "Gui/Components/Common/tools/LevelMeter.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Components/Track/PlaybackUiRefreshController.h"

class Edit;
class MeteringProvider;

/** The master meter of the header bar: two bars fed on every UI refresh tick from the
    master output's levels ("master", before its volume) while the transport plays, and
    from silence otherwise, so that after a stop the bars fall at the meter's release rate.

    Message thread only. The refresh controller, the edit and the provider outlive it (or
    the provider is replaced first).
*/
class GlobalLevelMeter : public SecondaryContainer, private PlaybackUiRefreshController::Listener
{
public:
    /** The provider may be null: the meter then shows nothing. */
    GlobalLevelMeter (PlaybackUiRefreshController& refreshController, const Edit* edit, MeteringProvider* provider);
    ~GlobalLevelMeter() override;

    /** Polled from the next tick on; the cached output track id is dropped. */
    void setMeteringProvider (MeteringProvider* newProvider);

    /** The meter's preferred width plus 16: 38 px for two channels. */
    int getPreferredWidth() const;

    /** The track id whose levels are shown: "master" (cached). */
    const juce::String& resolveOutputTrackId();

    LevelMeter& getMeter() noexcept { return meter; }

    /** One refresh tick (also the clock's listener call). No allocation once the track id
        is cached. */
    void playbackUiRefreshTick (float deltaSeconds) override;

    void resized() override;

private:
    PlaybackUiRefreshController& refreshController;
    const Edit* edit;
    MeteringProvider* provider;
    juce::String outputTrackId;
    LevelMeter meter {2};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalLevelMeter)
};
