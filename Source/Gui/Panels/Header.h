#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;
class MeteringProvider;
class PlaybackUiRefreshController;

// The header bar above the timeline. Stand-in: the project's name and whether the
// transport plays. Message thread only.

class Header : public juce::Component
{
public:
    /** The metering provider may be null (no graph yet). */
    Header (Edit& edit, juce::ApplicationCommandManager& commandManager, MeteringProvider* meteringProvider,
            PlaybackUiRefreshController& refreshController);
    ~Header() override;

    /** Shows playing or stopped; repaints only on a change. */
    void setTransportPlayingState (bool playing);
    bool isShowingPlaying() const noexcept { return playing; }

    void paint (juce::Graphics& g) override;

private:
    Edit& edit;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
