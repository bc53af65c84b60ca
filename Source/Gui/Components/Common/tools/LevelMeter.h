#pragma once

#include "Audio/MeteringTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The peak meter of the track headers and the master: up to eight bars lit from the bottom
// on a -100..0 dB scale, with a falling peak-hold line and a clip outline. It keeps no time
// of its own: the owner feeds it snapshots and advances its ballistics by the elapsed time;
// it repaints only when something visible changed. Message thread only.

class LevelMeter : public juce::Component
{
public:
    explicit LevelMeter (int channels);

    /** max(1, n) * 12 - 2: bars 10 px wide at a 12 px pitch. */
    static int getPreferredWidthForChannels (int channels);
    int getPreferredWidth() const;
    int getFixedChannelCountChecked() const;

    /** Stores n when n > 0; a count above 8 shows one bar. No repaint. */
    void setFixedChannelCount (int channels);

    /** Whether a meter narrower than its preferred width narrows its bars to fit it (down
        to 2 px wide, 1 px apart), rather than showing only its background. Off at first:
        a meter whose owner gives it less room than the formats it shows need (the track
        headers) turns it on. */
    void setBarsNarrowToFit (bool shouldNarrow);

    /** Copies the snapshot as the next input; no repaint. */
    void setMeterLevelSnapshot (const MeteringLevelSnapshot& snapshot);

    /** Advances every bar by dtSeconds (release 50 dB/s; hold 600 ms, then 30 dB/s; clip
        flag for 5 s after a peak of 1.0) and repaints when anything visible changed.
        Nothing for a negative dt. No allocation. */
    void tickBallistics (float dtSeconds);

    /** Zeroes the input, levels, holds, timers and clip flags, and repaints. */
    void clearDisplayedLevels();

    //==============================================================================
    // The state a bar shows, for the owner's checks and the tests.
    float getDisplayedLevel (int slot) const { return slots[(size_t) slot].level; }
    float getHoldLevel (int slot) const { return slots[(size_t) slot].holdLevel; }
    bool isClipOn (int slot) const { return slots[(size_t) slot].clip; }
    int getActiveChannelCount() const;

    void paint (juce::Graphics& g) override;

private:
    struct Slot
    {
        float level = 0.0f;
        float holdLevel = 0.0f;
        float holdMsLeft = 0.0f;
        bool clip = false;
        float clipMsLeft = 0.0f;
    };

    void requestRepaint (const char* function);

    int fixedChannelCount = 1;
    bool barsNarrowToFit = false;
    MeteringLevelSnapshot input;
    std::array<Slot, MeteringLevelSnapshot::maxChannels> slots {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
