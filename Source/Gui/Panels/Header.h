#pragma once

#include "Gui/Panels/HeaderBar/AutomationPanel.h"
#include "Gui/Panels/HeaderBar/ControlsPanel.h"
#include "Gui/Panels/HeaderBar/GlobalLevelMeter.h"
#include "Gui/Panels/HeaderBar/TimecodesDisplay.h"
#include "Gui/Panels/HeaderBar/TrackFolderActivationPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class MeteringProvider;
class PlaybackUiRefreshController;

/** The bar across the top of the main window, left to right: the project name over "Edit",
    the transport buttons, the timecodes, the master meter, the automation panel and the
    stem toggles. Of the buttons only play acts; the composition root tells the bar on every
    one of its ticks whether the transport plays.

    Message thread only. The edit, the command manager, the provider (which may be null) and
    the refresh controller outlive the bar.
*/
class Header : public juce::Component
{
public:
    Header (Edit& edit, juce::ApplicationCommandManager& commandManager, MeteringProvider* meteringProvider,
            PlaybackUiRefreshController& refreshController);
    ~Header() override;

    /** Play's active tint follows the flag; repaints only on a change. */
    void setTransportPlayingState (bool playing);
    bool isShowingPlaying() const noexcept { return playing; }

    ControlsPanel& getControlsPanel() noexcept { return controls; }
    TimecodesDisplay& getTimecodesDisplay() noexcept { return timecodes; }
    AutomationPanel& getAutomationPanel() noexcept { return automationPanel; }
    TrackFolderActivationPanel& getStemToggles() noexcept { return stemToggles; }
    GlobalLevelMeter& getMasterMeter() noexcept { return masterMeter; }

    /** The width of the title area left of the transport buttons. */
    static constexpr int titleAreaWidth = 180;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    Edit& edit;
    ControlsPanel controls;
    TimecodesDisplay timecodes;
    AutomationPanel automationPanel;
    TrackFolderActivationPanel stemToggles {nullptr};
    GlobalLevelMeter masterMeter;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
