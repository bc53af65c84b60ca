/*
 * Runs the meter in two steps that share only the stored slots and settings. tickBallistics takes
 * the last snapshot, moves each slot in decibels and stores the result as linear levels; paint
 * reads the slots and changes nothing. A new snapshot therefore shows only after the next tick,
 * and nothing falls unless the owner keeps ticking.
 */
#include "Gui/Components/Common/tools/LevelMeter.h"

#include "Debug/PaintProbe.h"

#include <cmath>

namespace
{
constexpr float meterFloorDb = -100.0f;
constexpr float meterReleaseDbPerSecond = 50.0f;
constexpr float meterHoldMs = 600.0f;
constexpr float meterHoldFallDbPerSecond = 30.0f;
constexpr float meterClipMs = 5000.0f;
// About 0.1 dB as a ratio of linear levels.
constexpr float meterChangeRatio = 0.011579514f;
// Takes over from the ratio only near the floor: at -100 dB, a level of 1e-5, the ratio alone
// gives about 1.16e-7.
constexpr float meterMinimumChange = 1.1920929e-7f;
constexpr int meterBarWidth = 10;
constexpr int meterBarGap = 2;
constexpr float meterBarCorner = 6.0f;

// Zero and negative levels go straight to the floor, because log10 has no finite result for them.
// A level of 0.5 gives about -6 dB.
float meterDb (float linear) { return linear > 0.0f ? juce::jmax (20.0f * std::log10 (linear), meterFloorDb) : meterFloorDb; }

// The floor becomes exactly 0 rather than 1e-5, so that a fully fallen bar or hold line fails the
// > 0 tests in paint.
float meterLinear (float db) { return db <= meterFloorDb ? 0.0f : std::pow (10.0f, db / 20.0f); }

/** Stores the new value when it moved by more than about 0.1 dB; true when it did. */
bool meterStoreIfVisible (float& stored, float newValue)
{
    // The threshold follows the larger of the two levels. From 0.5 to 0.503 it is about 0.0058, so
    // that move is not stored.
    const float threshold = juce::jmax (juce::jmax (std::abs (stored), newValue) * meterChangeRatio, meterMinimumChange);
    if (std::abs (newValue - stored) <= threshold)
        return false;
    stored = newValue;
    return true;
}

float meterLitFraction (float linear)
{
    if (linear <= 0.0f)
        return 0.0f;
    // The dB scale makes the lower levels visible: 0.5 is about -6 dB and lights 0.94 of the bar.
    return juce::jlimit (0.0f, 1.0f, (meterDb (juce::jmin (linear, 1.0f)) - meterFloorDb) / -meterFloorDb);
}
} // namespace

LevelMeter::LevelMeter (int channels) : fixedChannelCount (channels < 2 ? 1 : channels) { setOpaque (true); }

int LevelMeter::getPreferredWidthForChannels (int channels)
{
    // The last bar has no gap after it, so two channels take 2 * 12 - 2 = 22 px.
    return juce::jmax (1, channels) * (meterBarWidth + meterBarGap) - meterBarGap;
}

int LevelMeter::getActiveChannelCount() const
{
    // The stored count may exceed the slot array; resolving it here keeps the loops that index
    // slots within bounds.
    return fixedChannelCount >= 1 && fixedChannelCount <= MeteringLevelSnapshot::maxChannels ? fixedChannelCount : 1;
}

int LevelMeter::getPreferredWidth() const { return getPreferredWidthForChannels (getActiveChannelCount()); }

int LevelMeter::getFixedChannelCountChecked() const { return getActiveChannelCount(); }

void LevelMeter::setFixedChannelCount (int channels)
{
    if (channels > 0)
        fixedChannelCount = channels;
}

void LevelMeter::setBarsNarrowToFit (bool shouldNarrow)
{
    if (barsNarrowToFit == shouldNarrow)
        return;
    barsNarrowToFit = shouldNarrow;
    repaint();
}

// The snapshot stays in force for every later tick until it is replaced or cleared, so bars hold
// at the last peaks when no new one arrives.
void LevelMeter::setMeterLevelSnapshot (const MeteringLevelSnapshot& snapshot) { input = snapshot; }

void LevelMeter::requestRepaint (const char* function)
{
    debug::repaint::log ("LevelMeter", *this, getLocalBounds(), __FILE__, __LINE__, function);
    repaint();
}

void LevelMeter::tickBallistics (float dtSeconds)
{
    // A zero step passes: rises and clips take effect at once and do not depend on time.
    if (dtSeconds < 0.0f)
        return;

    const int active = getActiveChannelCount();
    bool visibleChange = false;
    // Goes through the inactive slots too, so that bars no longer shown fall to the floor and
    // their clip flags run out.
    for (int i = 0; i < MeteringLevelSnapshot::maxChannels; ++i)
    {
        auto& slot = slots[(size_t) i];
        const float peak = input.peak[(size_t) i];
        // A negative peak counts as no input, and the bar falls as it does for silence.
        const bool hasInput = i < active && peak >= 0.0f;
        const float limitedPeak = hasInput ? juce::jmin (peak, 1.0f) : 0.0f;
        const float target = hasInput ? meterDb (limitedPeak) : meterFloorDb;

        // The exact comparison works because jmin has capped the peak: 1.3 arrives here as 1.0.
        // Each such tick restarts the full clip time, but only the first asks for a repaint.
        if (hasInput && limitedPeak == 1.0f)
        {
            visibleChange |= ! slot.clip;
            slot.clip = true;
            slot.clipMsLeft = meterClipMs;
        }
        else if (slot.clip)
        {
            slot.clipMsLeft = juce::jmax (slot.clipMsLeft - dtSeconds * 1000.0f, 0.0f);
            if (slot.clipMsLeft <= 0.0f)
            {
                slot.clip = false;
                visibleChange = true;
            }
        }

        const float current = meterDb (slot.level);
        const float released = current - meterReleaseDbPerSecond * dtSeconds;
        // Rises are immediate and falls are limited. From 0 dB with a 0.02 s step the limit is -1
        // dB: a target of -40 gives -1, a target of -0.5 is taken as it is.
        const float newDb = (target < released && current > target) ? released : target;

        float holdDb = meterDb (slot.holdLevel);
        if (newDb >= holdDb)
        {
            holdDb = newDb;
            slot.holdMsLeft = meterHoldMs;
        }
        else if (slot.holdMsLeft > 0.0f)
        {
            // Time left over is not carried into the fall: with 10 ms left, a 16 ms tick only
            // empties the timer, and the line starts down on the next tick.
            slot.holdMsLeft = juce::jmax (slot.holdMsLeft - dtSeconds * 1000.0f, 0.0f);
        }
        else
        {
            holdDb = juce::jmax (newDb, holdDb - meterHoldFallDbPerSecond * dtSeconds);
        }

        // The |= always evaluates its right side. A short-circuiting || would skip storing the
        // remaining levels once one change had been found.
        visibleChange |= meterStoreIfVisible (slot.level, meterLinear (newDb));
        visibleChange |= meterStoreIfVisible (slot.holdLevel, meterLinear (holdDb));
    }

    if (visibleChange)
        requestRepaint ("tickBallistics");
}

void LevelMeter::clearDisplayedLevels()
{
    // The input has to go as well, or the next tick would raise the bars again from the old
    // snapshot.
    input = {};
    slots = {};
    requestRepaint ("clearDisplayedLevels");
}

void LevelMeter::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("LevelMeter", *this, g);
    // Must come before the early returns: the component is declared opaque, so it has to cover its
    // whole area.
    g.fillAll (juce::Colour (0xff252129));

    const auto bounds = getLocalBounds();
    const int n = getActiveChannelCount();
    int barWidth = meterBarWidth, barGap = meterBarGap;
    const bool narrowed = barsNarrowToFit && n * barWidth + (n - 1) * barGap > bounds.getWidth();
    if (narrowed)
    {
        // Narrower bars, and closer once they are too thin to spare two pixels between them.
        barWidth = (bounds.getWidth() - (n - 1) * barGap) / n;
        // Eight bars in 40 px first get (40 - 14) / 8 = 3 px; with the gap at 1 they get (40 - 7)
        // / 8 = 4 px, 39 px in all.
        if (barWidth < 4)
        {
            barGap = 1;
            barWidth = (bounds.getWidth() - (n - 1) * barGap) / n;
        }
        // This minimum can push the bars past the width again, in which case the check below
        // leaves only the background.
        barWidth = juce::jmax (barWidth, 2);
    }
    const int needed = n * barWidth + (n - 1) * barGap;
    if (bounds.isEmpty() || needed > bounds.getWidth())
        return;

    const float top = (float) bounds.getY();
    const float height = (float) bounds.getHeight();
    const float bottom = top + height;
    // Spans the full height rather than the lit part, so a given level has the same colour however
    // high the bar stands.
    juce::ColourGradient gradient (juce::Colour (0xff40a02b), 0.0f, bottom, juce::Colour (0xffe64553), 0.0f, top, false);
    gradient.addColour (0.4, juce::Colour (0xff40a02b));
    gradient.addColour (0.65, juce::Colour (0xfff9b03f));

    // Narrowed bars start on a whole pixel, so that their thin edges stay crisp.
    const float x0 = (float) bounds.getX() + (narrowed ? (float) ((bounds.getWidth() - needed) / 2)
                                                       : (float) (bounds.getWidth() - needed) / 2.0f);
    for (int i = 0; i < n; ++i)
    {
        const auto& slot = slots[(size_t) i];
        const juce::Rectangle<float> bar (x0 + (float) ((barWidth + barGap) * i), top, (float) barWidth, height);

        g.setColour (juce::Colour (0xff1a171c));
        g.fillRoundedRectangle (bar, meterBarCorner);

        const float lit = meterLitFraction (slot.level);
        if (lit > 0.0f)
        {
            // Limits the clip region to this block; otherwise the tick, hold line and outlines
            // would be cut to the lit part as well.
            juce::Graphics::ScopedSaveState saved (g);
            const int litHeight = juce::roundToInt (lit * height);
            g.reduceClipRegion (juce::Rectangle<int> ((int) std::floor (bar.getX()), (int) (bottom - (float) litHeight),
                                                      barWidth, litHeight));
            g.setGradientFill (gradient);
            g.fillRoundedRectangle (bar, meterBarCorner);
        }

        g.setColour (juce::Colour (0xff8e8694));
        const float tickInset = barWidth >= 6 ? 2.0f : 0.0f;
        g.drawHorizontalLine (bounds.getY() + 5, bar.getX() + tickInset, bar.getRight() - tickInset);

        if (slot.holdLevel > 0.0f)
        {
            const float holdFraction = meterLitFraction (slot.holdLevel);
            const float y = bottom - holdFraction * height;
            g.setColour (gradient.getColourAtPosition (holdFraction).withAlpha (0.9f));
            g.drawLine (bar.getX(), y, bar.getRight(), y, 2.0f);
        }

        if (slot.clip)
        {
            g.setColour (juce::Colour (0xffe64553).withAlpha (0.8f));
            // Stroked inside the bar, so that the component's edge does not cut the ring in half.
            g.drawRoundedRectangle (bar.reduced (1.0f), meterBarCorner - 1.0f, 2.0f);
        }

        g.setColour (juce::Colour (0xff2a262e));
        g.drawRoundedRectangle (bar, meterBarCorner, 1.0f);
    }
}
