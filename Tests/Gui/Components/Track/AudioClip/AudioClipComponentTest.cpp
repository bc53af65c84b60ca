/*
 * Pins down how a clip view maps samples to pixels, when it repaints, what it paints and which
 * hooks a mouse gesture calls. RecordingView turns the hooks into an ordered list of strings, and
 * the gesture tests compare that list whole, so an extra, missing or reordered call fails.
 * RecordingPaintStrategy likewise captures paint arguments, while other paint tests render into an
 * image and look for known colours. Expected numbers follow from the clip range, the view width
 * and the view's offset in its parent, so changing one of these shifts many expectations.
 */
#include "Gui/Components/Track/AudioClip/AudioClipComponent.h"
#include "Gui/Components/Track/AudioClip/ResolveClipContentLayout.h"

#include "Automation/VolumeDbCurve.h"
#include "Model/AudioClip.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The clip view driven by synthesised mouse events (no window): every gesture must come out
// as the exact hook calls the owner acts on, and paint is probed by pixel.

namespace clipviewtest
{
// Accent marks selections, handle bars and the gain text; the track colour is handed to every view
// as its clip colour. The pixel probes compare against these values, so they have to match what
// the view paints.
const juce::Colour accent {0xffd7a256};
const juce::Colour hoverOutline {0xff453f4a};
const juce::Colour trackBlue {0xff4c8cff};

// A 100 px view of a clip [1000, 11000) shown whole: 100 samples per pixel.
constexpr int64_t clipStart = 1000;
// The end is exclusive: the clip's last sample is 10999.
constexpr int64_t clipEnd = 11000;

// A fade length of 0 sets no fade at all, which leaves the clip without a fade boundary on that
// side. The name matters to the title tests, which look for its pixels.
std::shared_ptr<AudioClip> makeClip (int64_t fadeIn = 0, int64_t fadeOut = 0)
{
    auto clip = AudioClip::create (nullptr, 0, clipStart, clipEnd);
    clip->setName ("Dialogue take 4");
    if (fadeIn > 0)
        clip->setFadeInLength (fadeIn, FadeCurveType::Linear, 2.0f);
    if (fadeOut > 0)
        clip->setFadeOutLength (fadeOut, FadeCurveType::Linear, 2.0f);
    return clip;
}

/** Two points at the given normalised values, at the clip's first and last sample. */
void setTwoPointEnvelope (AudioClip& clip, float first, float second)
{
    ClipGainEnvelope envelope;
    envelope.setClipStartSample (clip.getSessionStartSample());
    // The second point goes on sample 10999, the last one inside the clip, because the session end
    // is exclusive.
    envelope.setPoints ({{clip.getSessionStartSample(), first}, {clip.getSessionEndSample() - 1, second}});
    clip.setClipGainEnvelope (envelope);
}

// Builds an event in the view's own coordinates. The press position is passed separately, so the
// view can measure the distance dragged, and the last constructor argument marks the mouse as
// dragged only when the two positions differ. A release at the press position therefore counts as
// not dragged.
juce::MouseEvent eventAt (juce::Component& view, juce::Point<float> position, juce::Point<float> downPosition,
                          int clicks = 1, juce::ModifierKeys modifiers = guitest::left)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &view, &view, now, downPosition, now, clicks,
                             position != downPosition);
}

/** Counts the pixels of a rectangle that lie within tolerance of the colour. */
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    // Clips the area to the image, so a rectangle that reaches over the edge counts only the
    // pixels that exist.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (guitest::pixelNear (image, x, y, colour, tolerance))
                ++count;
    return count;
}

/** A view whose hooks write one line per call into `calls`. */
struct RecordingView
{
    // The defaults describe the usual case: a clip without fades, shown whole at 100 samples per
    // pixel, inside a parent, with every hook cooperating. A test changes only what it is about.
    struct Setup
    {
        int64_t fadeIn = 0;
        int64_t fadeOut = 0;
        bool passthrough = false;
        // The next three are the answers the view gets back: whether the crossfade takes a press,
        // whether its drag may begin, and whether a clip drag is armed.
        bool crossfadeClaims = false;
        bool crossfadeDragStarts = true;
        bool clipDragArms = true;
        bool samples = true;  ///< sampleAtEvent yields a sample
        bool inParent = true; ///< the view sits at x 50 of a parent
        int width = 100;
        int64_t viewStart = clipStart;
        int64_t viewEnd = clipEnd;
    };

    // Places the view, then installs a recording hook for each step of a gesture. The hooks run
    // long after this constructor has returned, so they copy the setup values they need instead of
    // keeping the reference.
    explicit RecordingView (const Setup& s) : view (makeClip (s.fadeIn, s.fadeOut), trackBlue)
    {
        if (s.inParent)
        {
            parent.setBounds (0, 0, 400, 100);
            parent.addAndMakeVisible (view);
        }
        // The x of 50 applies with or without a parent. Only with one does it show up in the px
        // values.
        view.setBounds (50, 0, s.width, 60);
        view.setViewRange (s.viewStart, s.viewEnd);

        view.shouldPassthroughAllMouseEvents = [p = s.passthrough] { return p; };
        view.onClipDoubleClick = [this] (AudioClipComponent&, const juce::MouseEvent&) { record ("double"); };
        view.onClipMouseDown = [this] (AudioClipComponent&, const juce::MouseEvent&) { record ("clipDown"); };
        // Its answer decides the rest of the gesture: after false, neither the drag nor the
        // drag-end hook is called.
        view.onClipDragStart = [this, arms = s.clipDragArms] (AudioClipComponent&, const juce::MouseEvent&)
        {
            record ("clipDragStart");
            return arms;
        };
        view.onClipDrag = [this] (AudioClipComponent&, const juce::MouseEvent& e) { record ("clipDrag " + x (e)); };
        view.onClipDragEnd = [this] (AudioClipComponent&, const juce::MouseEvent& e)
        { record ("clipDragEnd " + x (e)); };
        // Writes a line such as "trim 3200 head +fade commit px72": the sample asked for, the
        // edge, whether the fade moves along, whether this is the final request, and the pointer's
        // x. The clip id is checked here, since it does not appear in the line.
        view.onClipTrim = [this] (const juce::String& id, int64_t sample, bool head, bool fade, bool commit, float px)
        {
            EXPECT_EQ (id, view.getClip().getId());
            record (juce::String ("trim ") + juce::String (sample) + (head ? " head" : " tail") +
                    (fade ? " +fade" : "") + (commit ? " commit" : "") + " px" + juce::String (px));
        };
        // Same form for a fade, such as "fade 4100 in commit px81". Drags send requests without
        // commit, and the release sends the one with it.
        view.onFadeTrim = [this] (const juce::String& id, int64_t sample, bool fadeIn, bool commit, float px)
        {
            EXPECT_EQ (id, view.getClip().getId());
            record (juce::String ("fade ") + juce::String (sample) + (fadeIn ? " in" : " out") +
                    (commit ? " commit" : "") + " px" + juce::String (px));
        };
        // Captures a copy of the whole setup. Returning no sample stands for a position the owner
        // cannot map; the view must then send no trim.
        view.sampleAtEvent = [s] (const juce::MouseEvent& e) -> std::optional<int64_t>
        {
            if (! s.samples)
                return std::nullopt;
            // The inverse of the 100 px view's scale: x 22 gives 1000 + 2200 = 3200. It does not
            // clamp, so x 112 gives 12200, past the clip's end.
            return clipStart + juce::roundToInt (e.position.x * 100.0f);
        };
        // Recorded whatever the answer is. The crossfade is asked before anything else about a
        // press, which is why the press tables begin their non-empty lists with "xfDown".
        view.onCrossfadePointerDown = [this, claims = s.crossfadeClaims] (const juce::MouseEvent&)
        {
            record ("xfDown");
            return claims;
        };
        view.onCrossfadeClick = [this] (const juce::MouseEvent& e) { record ("xfClick " + x (e)); };
        view.onCrossfadeDragStart = [this, starts = s.crossfadeDragStarts] (const juce::MouseEvent& e)
        {
            record ("xfDragStart " + x (e));
            return starts;
        };
        view.onCrossfadeDrag = [this] (const juce::MouseEvent& e) { record ("xfDrag " + x (e)); };
        view.onCrossfadeDragEnd = [this] (const juce::MouseEvent& e) { record ("xfDragEnd " + x (e)); };
        view.onPassthroughMouseDown = [this] (const juce::MouseEvent&) { record ("ptDown"); };
        view.onPassthroughMouseDrag = [this] (const juce::MouseEvent&) { record ("ptDrag"); };
        view.onPassthroughMouseUp = [this] (const juce::MouseEvent&) { record ("ptUp"); };
        view.onPassthroughDoubleClick = [this] (const juce::MouseEvent&) { record ("ptDouble"); };
    }

    // Drag hooks receive the event in the view's coordinates, while trims and fades carry px in
    // the parent's. The same pointer position reads x30 here and px80 there.
    static juce::String x (const juce::MouseEvent& e) { return "x" + juce::String (e.position.x); }
    void record (const juce::String& line) { calls.push_back (line.toStdString()); }

    // Declared before the view, so it is destroyed after it and the view can still detach itself
    // from a living parent.
    juce::Component parent;
    AudioClipComponent view;
    // One line per hook call, in the order the calls arrived.
    std::vector<std::string> calls;
};

/** Records every paint call's arguments instead of painting. */
struct RecordingPaintStrategy : public AudioClipPaintStrategy
{
    struct Call
    {
        ClipContentLayout layout;
        juce::Colour colour;
        float scale;
        int64_t viewStart, viewEnd;
        std::optional<ClipFadePaintPreview> preview;
        bool shading;
        std::optional<ClipCrossfadeData> crossfade;
    };

    explicit RecordingPaintStrategy (std::vector<Call>& into) : calls (into) {}

    void paint (juce::Graphics&, const ClipContentLayout& layout, const AudioClip&, juce::Colour colour, float scale,
                int64_t viewStart, int64_t viewEnd, const std::optional<ClipFadePaintPreview>& preview, bool shading,
                const std::optional<ClipCrossfadeData>& crossfade) override
    {
        // Stores copies, so a test can inspect the arguments after the paint call has returned.
        calls.push_back ({layout, colour, scale, viewStart, viewEnd, preview, shading, crossfade});
    }

    // Refers to a vector owned by the test. The view takes ownership of the strategy, so the
    // results have to live outside it, in a vector declared before the view.
    std::vector<Call>& calls;
};

//==============================================================================
TEST (ClipContentLayoutRule, TitleGrowsAtTwentyAndFortyPixelsAndLeavesTenPixelsOfBody)
{
    // Roboto reports its font height as the size asked for: titles of inset + size.
    struct Case
    {
        float height;
        float fontSize;
        float titleHeight;
    };
    // Fractions do not reach the next font step: 20.001 still gives 8, and 21 gives 9. At 40 px,
    // font 9 makes a 14 px title; at 21 px the ten pixels reserved for the body cap it at 21 - 10
    // = 11. At 12 px only 2 remain, and at 5 px the title is 0 high, not negative.
    const Case cases[] = {
        {0.0f, 8.0f, 0.0f},     {5.0f, 8.0f, 0.0f},     {12.0f, 8.0f, 2.0f},  {20.0f, 8.0f, 10.0f},
        {20.001f, 8.0f, 10.0f}, {21.0f, 9.0f, 11.0f},   {40.0f, 9.0f, 14.0f}, {40.001f, 9.0f, 14.0f},
        {41.0f, 10.0f, 17.0f},  {200.0f, 10.0f, 17.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("height ") + juce::String (c.height, 3));
        // An origin away from zero shows that the title and body are placed relative to the given
        // rectangle.
        const juce::Rectangle<float> bounds {3.0f, 7.0f, 80.0f, c.height};
        const auto layout = resolveClipContentLayout (bounds);
        EXPECT_FLOAT_EQ (layout.titleFontSize, c.fontSize);
        EXPECT_FLOAT_EQ (layout.titleBounds.getHeight(), c.titleHeight);
        EXPECT_EQ (layout.titleBounds.getPosition(), bounds.getPosition());
        EXPECT_EQ (layout.bodyBounds, bounds.withTrimmedTop (c.titleHeight));
        EXPECT_EQ (layout.waveformBounds, layout.bodyBounds);
    }

    // The view lays out its own bounds by the same rule.
    AudioClipComponent view (makeClip(), trackBlue);
    // The view sits at 10, 10 in its surroundings, yet its layout starts at 0, 0: the rule is
    // applied to local bounds.
    view.setBounds (10, 10, 120, 41);
    const auto layout = view.getContentLayout();
    EXPECT_EQ (layout.titleBounds, juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 17.0f));
    EXPECT_FLOAT_EQ (layout.titleFontSize, 10.0f);
}

//==============================================================================
TEST (AudioClipComponentGeometry, MapsTheVisiblePartOfTheClipAndItsFadeBoundaries)
{
    // The fades put the boundaries at 1000 + 2000 = 3000 and 11000 - 3000 = 8000.
    AudioClipComponent view (makeClip (2000, 3000), trackBlue);
    view.setBounds (0, 0, 100, 50);

    // The view shows the timeline [6000, 16000): the clip's visible part is [6000, 11000).
    view.setViewRange (6000, 16000);
    // Stops the test when there is no range, since the next line dereferences it.
    ASSERT_TRUE (view.getVisibleClipRangeSession().has_value());
    EXPECT_EQ (*view.getVisibleClipRangeSession(), (AudioClipComponent::SampleRange {6000, 11000}));
    // The 100 px cover only the visible 5000 samples of the clip, not the whole 10000 of the view
    // range. That is 50 samples per pixel, so 8500 lies (8500 - 6000) / 50 = 50 px in. Both ends
    // map, including the exclusive end 11000; one sample further on either side gives nothing.
    EXPECT_EQ (view.sessionSampleToLocalX (6000), 0.0f);
    EXPECT_EQ (view.sessionSampleToLocalX (8500), 50.0f);
    EXPECT_EQ (view.sessionSampleToLocalX (11000), 100.0f);
    EXPECT_FALSE (view.sessionSampleToLocalX (5999).has_value());
    EXPECT_FALSE (view.sessionSampleToLocalX (11001).has_value());

    // Stored fades; a preview wins while it lies inside the clip.
    using Side = AudioClipComponent::FadeHandleSide;
    // Boundaries do not depend on what is visible: 3000 is reported although the view starts at
    // 6000.
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeIn), 3000);
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeOut), 8000);
    // Each side of a preview stands alone. The empty fade-out falls back to the stored 8000.
    view.setFadePreview (ClipFadePaintPreview {4000, std::nullopt});
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeIn), 4000);
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeOut), 8000);
    // Each value is one sample outside the clip. The result is no boundary at all, not a fallback
    // to the stored fade.
    view.setFadePreview (ClipFadePaintPreview {11001, 999});
    EXPECT_FALSE (view.getFadeBoundarySampleSession (Side::FadeIn).has_value());
    EXPECT_FALSE (view.getFadeBoundarySampleSession (Side::FadeOut).has_value());
    // Both ends of the clip are still accepted, so a preview may stretch a fade over the whole
    // clip.
    view.setFadePreview (ClipFadePaintPreview {11000, 1000});
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeIn), 11000);
    EXPECT_EQ (view.getFadeBoundarySampleSession (Side::FadeOut), 1000);

    // No fade, no boundary.
    AudioClipComponent plain (makeClip(), trackBlue);
    EXPECT_FALSE (plain.getFadeBoundarySampleSession (Side::FadeIn).has_value());
    EXPECT_FALSE (plain.getFadeBoundarySampleSession (Side::FadeOut).has_value());

    // Nothing maps when the clip is out of view or the view is narrower than a pixel.
    view.setViewRange (20000, 30000);
    EXPECT_FALSE (view.getVisibleClipRangeSession().has_value());
    EXPECT_FALSE (view.sessionSampleToLocalX (20000).has_value());
    // This range contains the whole clip, so the missing result below comes from the zero width
    // alone.
    view.setViewRange (0, 20000);
    view.setSize (0, 50);
    EXPECT_FALSE (view.sessionSampleToLocalX (5000).has_value());
}

TEST (AudioClipComponentState, SettersRepaintOnlyOnChangeAndFacetsIncludeTheFades)
{
    AudioClipComponent view (makeClip (1000, 1000), trackBlue);
    view.setBounds (0, 0, 100, 50);
    // JUCE drops the repaints of an invisible component before they reach its cached image, and
    // the counter would stay at 0.
    view.setVisible (true);
    auto* counter = new guitest::RepaintCounter (view);
    // The view takes ownership of the counter; the raw pointer is kept only to read and reset the
    // count.
    view.setCachedComponentImage (counter);

    struct Step
    {
        const char* name;
        std::function<void()> change;
        int repaints;
    };
    // The steps run in order on one view, and each relies on the state the previous one left: a
    // repeated call must follow the call it repeats. An engaged preview with no members differs
    // from no preview, so it repaints. The last two rows expect a repaint although their names
    // call the value the same: these setters do not compare.
    const Step steps[] = {
        {"select", [&] { view.setSelected (true); }, 1},
        {"select again", [&] { view.setSelected (true); }, 0},
        {"fade in selected", [&] { view.setFadeSelected (true, false); }, 1},
        {"same fades", [&] { view.setFadeSelected (true, false); }, 0},
        {"hide outline", [&] { view.setSelectionOutlineVisible (false); }, 1},
        {"hide outline again", [&] { view.setSelectionOutlineVisible (false); }, 0},
        {"preview",
         [&] {
             view.setFadePreview (ClipFadePaintPreview {3000, std::nullopt});
         },
         1},
        {"same preview",
         [&] {
             view.setFadePreview (ClipFadePaintPreview {3000, std::nullopt});
         },
         0},
        {"other member",
         [&] {
             view.setFadePreview (ClipFadePaintPreview {3000, 9000});
         },
         1},
        {"no preview", [&] { view.setFadePreview (std::nullopt); }, 1},
        {"engaged but empty", [&] { view.setFadePreview (ClipFadePaintPreview {}); }, 1},
        {"same view range", [&] { view.setViewRange (0, 0); }, 1},
        {"same scale", [&] { view.setWaveformScale (1.0f); }, 1},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Reset before each step, so a count holds the repaints of that change alone.
        counter->count = 0;
        step.change();
        EXPECT_EQ (counter->count, step.repaints);
    }

    // The lane asks whether anything of the clip is selected.
    struct Facet
    {
        bool clip, fadeIn, fadeOut, facet;
    };
    for (const auto& f : {Facet {false, false, false, false}, Facet {true, false, false, true},
                          Facet {false, true, false, true}, Facet {false, false, true, true}})
    {
        view.setSelected (f.clip);
        view.setFadeSelected (f.fadeIn, f.fadeOut);
        // The two answers differ when only a fade is selected: the clip itself is not selected,
        // but something belonging to it is.
        EXPECT_EQ (view.isSelected(), f.clip);
        EXPECT_EQ (view.hasSelectedObjectFacet(), f.facet);
    }
    // Replacing the cached image deletes the counter, so its pointer must not be used after this
    // line.
    view.setCachedComponentImage (nullptr);
}

//==============================================================================
TEST (AudioClipComponentPaint, HandsTheStrategyItsStateAndAsksForTheCrossfadeOncePerPaint)
{
    std::vector<RecordingPaintStrategy::Call> calls;
    AudioClipComponent view (makeClip(), trackBlue);
    view.setBounds (0, 0, 120, 60);
    view.setPaintStrategy (std::make_unique<RecordingPaintStrategy> (calls));
    view.setViewRange (500, 20500);
    view.setWaveformScale (2.5f);
    view.setFadePreview (ClipFadePaintPreview {4000, std::nullopt});
    int asked = 0;
    // A half that fades out, over the clip's last 2000 samples. Its start and direction are
    // checked again below to show that it arrives unchanged.
    const ClipCrossfadeData half {9000, 11000, false, FadeCurveType::ConstantPower, 1.0f};
    view.crossfadeDataProvider = [&]
    {
        ++asked;
        return std::optional<ClipCrossfadeData> (half);
    };

    guitest::paintIntoImage (view);
    // Has to stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (asked, 1);
    const auto& call = calls.front();
    EXPECT_EQ (call.layout.waveformBounds, view.getContentLayout().waveformBounds);
    EXPECT_EQ (call.colour, trackBlue);
    EXPECT_FLOAT_EQ (call.scale, 2.5f);
    EXPECT_EQ (call.viewStart, 500);
    EXPECT_EQ (call.viewEnd, 20500);
    EXPECT_EQ (call.preview, (ClipFadePaintPreview {4000, std::nullopt}));
    EXPECT_TRUE (call.shading);
    ASSERT_TRUE (call.crossfade.has_value());
    EXPECT_EQ (call.crossfade->startSample, 9000);
    EXPECT_FALSE (call.crossfade->fadesIn);

    // Without a provider the strategy gets no crossfade.
    view.crossfadeDataProvider = nullptr;
    guitest::paintIntoImage (view);
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_FALSE (calls.back().crossfade.has_value());
}

TEST (AudioClipComponentPaint, TitleShowsTheNameAndTheFlatGainTextByWidth)
{
    struct Case
    {
        int width;
        bool name;
        bool gain;
    };
    // The name needs more than 30 px, the gain text 35 px, any title 15 px; at 35 px the
    // gain text takes the whole text area.
    const Case cases[] = {{14, false, false}, {15, false, false}, {30, false, false}, {31, true, false},
                          {34, true, false},  {35, false, true},  {160, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("width ") + juce::String (c.width));
        auto clip = makeClip();
        // Two equal points at +3 dB are a flat gain away from unity, the condition for a gain text
        // to exist. Only the width then decides whether it is shown.
        setTwoPointEnvelope (*clip, VolumeDbCurve::dbToNormalized (3.0f), VolumeDbCurve::dbToNormalized (3.0f));
        AudioClipComponent view (clip, trackBlue);
        view.setBounds (0, 0, c.width, 60);
        view.setViewRange (clipStart, clipEnd);
        const auto image = guitest::paintIntoImage (view, juce::Colours::black);

        // Title 17 px high at 60 px: text rows 3 to 13, columns from 6 to width - 6.
        const juce::Rectangle<int> textArea {6, 3, c.width - 12, 11};
        // The name is drawn in the track colour and the gain text in accent, so the colour alone
        // tells them apart. Smoothed glyph edges blend with the background, and the tolerance of
        // 60 is accordingly wider than the 8 used for solid lines.
        EXPECT_EQ (countNear (image, textArea, trackBlue, 60) > 0, c.name);
        EXPECT_EQ (countNear (image, textArea, accent, 60) > 0, c.gain);
        // The gain text sits at the right of the title.
        if (c.gain)
            EXPECT_GT (countNear (image, textArea.withTrimmedLeft (textArea.getWidth() - 20), accent, 60), 0);
    }
}

TEST (AudioClipComponentPaint, GainTextOnlyForTwoPointsAtOneLevelAwayFromUnity)
{
    const auto db = [] (float value) { return VolumeDbCurve::dbToNormalized (value); };
    struct Case
    {
        const char* name;
        std::vector<float> values;
        bool shown;
    };
    // The two levels must agree closely: a gap of 0.0009 in normalised value counts as flat, 0.002
    // does not. Levels near unity are hidden as well, so 0.004 dB shows nothing while 0.01 dB
    // does. The count must be exactly two, even when three points are level.
    const Case cases[] = {
        {"+3 dB flat", {db (3.0f), db (3.0f)}, true},
        {"-12 dB flat", {db (-12.0f), db (-12.0f)}, true},
        {"unity", {db (0.0f), db (0.0f)}, false},
        {"within 0.005 dB of unity", {db (0.004f), db (0.004f)}, false},
        {"0.01 dB", {db (0.01f), db (0.01f)}, true},
        {"one point", {db (3.0f)}, false},
        {"three points", {db (3.0f), db (3.0f), db (3.0f)}, false},
        {"values 0.002 apart", {0.85f, 0.852f}, false},
        {"values 0.0009 apart", {0.85f, 0.8509f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto clip = makeClip();
        ClipGainEnvelope envelope;
        envelope.setClipStartSample (clipStart);
        std::vector<ClipGainPoint> points;
        // Points at 1000, 5000 and 9000, so even the three-point case stays inside the clip.
        for (size_t i = 0; i < c.values.size(); ++i)
            points.push_back ({clipStart + (int64_t) i * 4000, c.values[i]});
        envelope.setPoints (points);
        clip->setClipGainEnvelope (envelope);
        // Clears the name, so that the title holds no name next to the gain text being looked for.
        clip->setName ({});

        AudioClipComponent view (clip, trackBlue);
        view.setBounds (0, 0, 200, 60);
        view.setViewRange (clipStart, clipEnd);
        const auto image = guitest::paintIntoImage (view, juce::Colours::black);
        // Columns 150 to 193, the right end of the 200 px view's text area, where the gain text
        // sits.
        EXPECT_EQ (countNear (image, {150, 3, 44, 11}, accent, 60) > 0, c.shown);
    }
}

TEST (AudioClipComponentPaint, OutlinesFollowHoverSelectionAndFadeSelection)
{
    // 60 px high: title 17 px, inner rectangle from y 18 to 58, x 1 to 199.
    struct Case
    {
        const char* name;
        bool hovered, selected, passthrough, outlineVisible, fadeIn;
        bool hoverOutline, selectionOutline, fadeOutline, accentName;
    };
    // Selection replaces the hover outline instead of adding to it. Hiding the selection outline
    // leaves the name in accent, and a selected fade colours the name too while drawing only its
    // own outline.
    const Case cases[] = {
        {"plain", false, false, false, true, false, false, false, false, false},
        {"hovered", true, false, false, true, false, true, false, false, false},
        {"hovered under passthrough", true, false, true, true, false, false, false, false, false},
        {"selected and hovered", true, true, false, true, false, false, true, false, true},
        {"selected, outline hidden", false, true, false, false, false, false, false, false, true},
        {"fade-in selected", false, false, false, true, true, false, false, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AudioClipComponent view (makeClip (3000, 0), trackBlue);
        view.setBounds (0, 0, 200, 60);
        view.setViewRange (clipStart, clipEnd);
        view.shouldPassthroughAllMouseEvents = [p = c.passthrough] { return p; };
        if (c.hovered)
        {
            // Hover is set through the pointer; under passthrough entering sets only the cursor.
            view.shouldPassthroughAllMouseEvents = [] { return false; };
            view.mouseEnter (eventAt (view, {100.0f, 30.0f}, {100.0f, 30.0f}, 1, guitest::none));
            view.shouldPassthroughAllMouseEvents = [p = c.passthrough] { return p; };
        }
        view.setSelected (c.selected);
        view.setSelectionOutlineVisible (c.outlineVisible);
        view.setFadeSelected (c.fadeIn, false);
        const auto image = guitest::paintIntoImage (view, juce::Colours::black);

        // The three probes lie apart so that no outline is mistaken for another: the hover line on
        // the view's top row, the selection line at x 120 clear of the 60 px fade, and the fade
        // line in the middle of the fade, one row lower.
        EXPECT_EQ (guitest::pixelNear (image, 100, 0, hoverOutline, 8), c.hoverOutline);
        // The selection outline runs along the inner rectangle's top (y 18) right of the fade.
        EXPECT_EQ (guitest::pixelNear (image, 120, 18, accent, 8), c.selectionOutline);
        // The fade outline: the fade-in region [0, 60) px, its top at y 19.
        EXPECT_EQ (guitest::pixelNear (image, 30, 19, accent, 8), c.fadeOutline);
        EXPECT_EQ (countNear (image, {6, 3, 100, 11}, accent, 60) > 0, c.accentName);
    }
}

TEST (AudioClipComponentPaint, ViewWithoutAStrategyPaintsNothingAtAll)
{
    auto clip = makeClip (2000, 2000);
    // Switches on everything the view could draw itself: gain text, selection and both fade
    // outlines. A black image then shows that the missing strategy stops all of it.
    setTwoPointEnvelope (*clip, 0.9f, 0.9f);
    AudioClipComponent view (clip, trackBlue);
    view.setBounds (0, 0, 200, 60);
    view.setViewRange (clipStart, clipEnd);
    view.setSelected (true);
    view.setFadeSelected (true, true);
    view.setPaintStrategy (nullptr);
    const auto image = guitest::paintIntoImage (view, juce::Colours::black);
    // Tolerance 0 over the full area: all 12000 pixels must still be exactly the background.
    EXPECT_EQ (countNear (image, image.getBounds(), juce::Colours::black, 0), 200 * 60);
}

TEST (AudioClipComponentPaint, HandleBarsMarkTheHoveredEdgeOrFadeAndTheDraggedFadeKeepsItsBar)
{
    // Fade-in end at x 30, fade-out start at x 70 on a 100 px view.
    RecordingView::Setup setup;
    setup.fadeIn = 3000;
    setup.fadeOut = 3000;
    // Without a parent the px values equal the local x, so the lines below read px45 and px71 with
    // no offset.
    setup.inParent = false;
    RecordingView r (setup);
    auto& view = r.view;
    view.setBounds (0, 0, 100, 60);
    // Paints afresh on each call, so it sees the hover and preview state of that moment. It probes
    // near both ends of the bar, which a short mark at mid-height would not satisfy.
    const auto barAt = [&] (int x)
    {
        const auto image = guitest::paintIntoImage (view, juce::Colours::black);
        // The bar is 80 % of the height, centred: rows 6 to 53.
        return guitest::pixelNear (image, x, 8, accent, 8) && guitest::pixelNear (image, x, 51, accent, 8);
    };
    const auto move = [&] (float x) { view.mouseMove (eventAt (view, {x, 30.0f}, {x, 30.0f}, 1, guitest::none)); };

    // The middle is far from both edges and both handles, so all four places have to be empty.
    move (50.0f);
    EXPECT_FALSE (barAt (0) || barAt (28) || barAt (71) || barAt (98));
    // Within the edge zone the bar is drawn at the view's border, two pixels wide.
    move (3.0f);
    EXPECT_TRUE (barAt (0) && barAt (1));
    move (97.0f);
    EXPECT_TRUE (barAt (98) && barAt (99));
    EXPECT_FALSE (barAt (0));
    move (27.0f); // fade-in handle: bar [28, 30]
    EXPECT_TRUE (barAt (28) && barAt (29));
    move (73.0f); // fade-out handle: bar [70, 72]
    EXPECT_TRUE (barAt (70) && barAt (71));
    EXPECT_FALSE (barAt (29));

    // Drag the fade-in to x 45; the lane previews it. Released over the fade-out handle, the
    // bar stays with the fade-in.
    view.mouseDown (eventAt (view, {28.0f, 30.0f}, {28.0f, 30.0f}));
    view.mouseDrag (eventAt (view, {45.0f, 30.0f}, {28.0f, 30.0f}));
    // The test plays the owner's part here, since the view only asks for a fade and does not move
    // it itself. Sample 5500 is (5500 - 1000) / 100 = 45 px, so the bar covers 43 and 44.
    view.setFadePreview (ClipFadePaintPreview {5500, std::nullopt});
    EXPECT_TRUE (barAt (43) && barAt (44));
    view.mouseUp (eventAt (view, {71.0f, 30.0f}, {28.0f, 30.0f}));
    EXPECT_TRUE (barAt (43) && barAt (44));
    EXPECT_FALSE (barAt (70) || barAt (71));
    // A fade follows the pointer directly: x 45 asks for 1000 + 4500 = 5500, and the release at x
    // 71 for 8100. The commit does not change the preview, which is why the bar is still found at
    // 43.
    EXPECT_EQ (r.calls, (std::vector<std::string> {"xfDown", "fade 5500 in px45", "fade 8100 in commit px71"}));
}

TEST (AudioClipComponentGestures, HoveringAnEdgeKeepsTheCursorPressingItShowsTheResizeCursor)
{
    RecordingView::Setup setup;
    setup.fadeIn = 3000;
    RecordingView r (setup);
    auto& view = r.view;
    // The cursor is asked for with the modifiers of each move, so pressing Shift changes it
    // without the pointer moving.
    view.timelineCursorProvider = [] (const juce::ModifierKeys& mods)
    { return mods.isShiftDown() ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::CrosshairCursor; };
    const juce::MouseCursor crosshair (juce::MouseCursor::CrosshairCursor);
    const juce::MouseCursor resize (juce::MouseCursor::LeftRightResizeCursor);

    view.mouseMove (eventAt (view, {50.0f, 30.0f}, {50.0f, 30.0f}, 1, guitest::none));
    EXPECT_EQ (view.getMouseCursor(), crosshair);
    view.mouseMove (eventAt (view, {50.0f, 30.0f}, {50.0f, 30.0f}, 1, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::IBeamCursor));
    view.mouseMove (eventAt (view, {50.0f, 30.0f}, {50.0f, 30.0f}, 1, guitest::none));
    // x 95 lies in the edge zone, yet hovering keeps the timeline cursor. A fade handle, tried
    // next, does show the resize cursor on hover.
    view.mouseMove (eventAt (view, {95.0f, 30.0f}, {95.0f, 30.0f}, 1, guitest::none));
    EXPECT_EQ (view.getMouseCursor(), crosshair);
    view.mouseMove (eventAt (view, {27.0f, 30.0f}, {27.0f, 30.0f}, 1, guitest::none));
    EXPECT_EQ (view.getMouseCursor(), resize);
    // Leaves the handle first, so the resize cursor checked after the press has to come from the
    // press and is not left over from the hover.
    view.mouseMove (eventAt (view, {50.0f, 30.0f}, {50.0f, 30.0f}, 1, guitest::none));
    view.mouseDown (eventAt (view, {95.0f, 30.0f}, {95.0f, 30.0f}));
    EXPECT_EQ (view.getMouseCursor(), resize);
    view.mouseExit (eventAt (view, {120.0f, 30.0f}, {95.0f, 30.0f}));
    EXPECT_EQ (view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    // The exit dropped the pending trim: the drag that follows asks for nothing.
    view.mouseDrag (eventAt (view, {80.0f, 30.0f}, {95.0f, 30.0f}));
    view.mouseUp (eventAt (view, {80.0f, 30.0f}, {95.0f, 30.0f}));
    // Only the press itself was recorded; neither the drag nor the release after the exit produced
    // a trim.
    EXPECT_EQ (r.calls, (std::vector<std::string> {"xfDown"}));

    // Under passthrough, moving sets the timeline cursor and nothing else.
    view.shouldPassthroughAllMouseEvents = [] { return true; };
    view.mouseMove (eventAt (view, {27.0f, 30.0f}, {27.0f, 30.0f}, 1, guitest::none));
    EXPECT_EQ (view.getMouseCursor(), crosshair);
}

//==============================================================================
TEST (AudioClipComponentGestures, EveryPressDragAndReleaseBecomesTheHookCallsOfItsZone)
{
    // A 100 px view of [1000, 11000) at x 50 of its parent: local x maps to sample
    // 1000 + 100 x, parent x = x + 50.
    using Setup = RecordingView::Setup;
    struct Case
    {
        const char* name;
        Setup setup;
        // The press picks the zone. After the crossfade hook and passthrough, the 8 px at either
        // edge come first, then the fade handles, then a fade's body, and anything else is a clip
        // press. The order matters where zones overlap: a fade ending at x 7 is grabbed at x 6 by
        // the edge, not by its handle.
        juce::Point<float> press;
        // Later pointer positions, each sent as a drag. A claimed crossfade press needs 3 px to
        // become a drag: moving by (2, 2.1) is 2.9 px and stays a click, while going from 50 to 53
        // sends the start and the first drag from the same event.
        std::vector<juce::Point<float>> moves;
        // When empty, no release is sent and the case covers only the calls made so far.
        std::optional<juce::Point<float>> release;
        std::vector<std::string> calls;
        // Last and defaulted, so that only the double-click row has to give it.
        int clicks = 1;
    };
    // Lengths become handle positions at 100 samples per pixel: fades of 5200 end at x 52 and
    // start at x 48. A press at 50 is 2 px from both and goes to the fade-in; at 49 the distances
    // are 3 and 1, and the fade-out wins.
    const auto fades = [] (int64_t in, int64_t out)
    {
        Setup s;
        s.fadeIn = in;
        s.fadeOut = out;
        return s;
    };
    // Takes the setup by value and returns the altered copy, so a row can state its change inline.
    const auto with = [] (Setup s, auto change)
    {
        change (s);
        return s;
    };
    // Edge and handle drags use the pointer's sample: x 20 asks for 1000 + 2000 = 3000, and 50 px
    // of parent offset make it px70. Drags in a fade body keep the grab distance: pressed at 20
    // and moved to 25, the head goes 500 on from 1000 to 1500, and at x 2 it would be -800, so it
    // stops at 0. The tail works alike: from 85 to 90 moves 11000 to 11500. Only edge trims carry
    // "+fade".
    const Case cases[] = {
        {"x 8 is a head trim (fade moved with the edge)",
         {},
         {8, 30},
         {{20, 30}},
         juce::Point<float> {22, 30},
         {"xfDown", "trim 3000 head +fade px70", "trim 3200 head +fade commit px72"}},
        {"x 9 grabs the fade-in handle ending at x 12",
         fades (1200, 0),
         {9, 30},
         {{30, 30}},
         juce::Point<float> {31, 30},
         {"xfDown", "fade 4000 in px80", "fade 4100 in commit px81"}},
        {"x 92 is a tail trim",
         {},
         {92, 30},
         {{80, 30}},
         juce::Point<float> {81, 30},
         {"xfDown", "trim 9000 tail +fade px130", "trim 9100 tail +fade commit px131"}},
        {"x 9 without a fade is a clip press",
         {},
         {9, 30},
         {{30, 30}},
         juce::Point<float> {31, 30},
         {"xfDown", "clipDown", "clipDragStart", "clipDrag x30", "clipDragEnd x31"}},
        {"a fade-in ending within 8 px of the edge is trimmed with the edge",
         fades (700, 0),
         {6, 30},
         {{9, 30}},
         juce::Point<float> {9, 30},
         {"xfDown", "trim 1900 head +fade px59", "trim 1900 head +fade commit px59"}},
        {"the fade-out handle is right of its start",
         fades (0, 3000),
         {75, 30},
         {{60, 30}},
         juce::Point<float> {60, 30},
         {"xfDown", "fade 7000 out px110", "fade 7000 out commit px110"}},
        {"both handles at x 50: the fade-in wins a tie",
         fades (5000, 5000),
         {50, 30},
         {{40, 30}},
         std::nullopt,
         {"xfDown", "fade 5000 in px90"}},
        {"handles at 52 and 48, press 50: equal distance, fade-in",
         fades (5200, 5200),
         {50, 30},
         {{40, 30}},
         std::nullopt,
         {"xfDown", "fade 5000 in px90"}},
        {"handles at 52 and 48, press 49: the fade-out is strictly closer",
         fades (5200, 5200),
         {49, 30},
         {{40, 30}},
         std::nullopt,
         {"xfDown", "fade 5000 out px90"}},
        {"fade-in body keeps the grab distance and stops at sample 0",
         fades (3000, 0),
         {20, 30},
         {{25, 30}, {2, 30}},
         juce::Point<float> {26, 30},
         {"xfDown", "trim 1500 head px75", "trim 0 head px52", "trim 1600 head commit px76"}},
        {"fade-out body keeps the grab distance",
         fades (0, 3000),
         {85, 30},
         {{90, 30}},
         juce::Point<float> {91, 30},
         {"xfDown", "trim 11500 tail px140", "trim 11600 tail commit px141"}},
        {"inside both fade bodies is a clip press",
         fades (6000, 6000),
         {50, 30},
         {{52, 30}},
         juce::Point<float> {53, 30},
         {"xfDown", "clipDown", "clipDragStart", "clipDrag x52", "clipDragEnd x53"}},
        {"an edge press released without horizontal movement asks for nothing",
         {},
         {8, 30},
         {{8, 45}},
         juce::Point<float> {8, 50},
         {"xfDown"}},
        {"a fade handle press released in place asks for nothing",
         fades (3000, 0),
         {28, 30},
         {},
         juce::Point<float> {28, 30},
         {"xfDown"}},
        {"an unarmed clip drag reports only the press",
         with (Setup {}, [] (Setup& s) { s.clipDragArms = false; }),
         {50, 30},
         {{60, 30}},
         juce::Point<float> {60, 30},
         {"xfDown", "clipDown", "clipDragStart"}},
        {"without a sample no trim request is sent",
         with (Setup {}, [] (Setup& s) { s.samples = false; }),
         {8, 30},
         {{20, 30}},
         juce::Point<float> {20, 30},
         {"xfDown"}},
        {"without a parent the view's own x is sent",
         with (Setup {}, [] (Setup& s) { s.inParent = false; }),
         {92, 30},
         {{80, 30}},
         std::nullopt,
         {"xfDown", "trim 9000 tail +fade px80"}},
        {"a crossfade press released after 2.9 px is a click",
         with (Setup {}, [] (Setup& s) { s.crossfadeClaims = true; }),
         {50, 30},
         {{52, 32.1f}},
         juce::Point<float> {52, 32.1f},
         {"xfDown", "xfClick x52"}},
        {"a crossfade press moved 3 px starts and continues the crossfade drag",
         with (Setup {}, [] (Setup& s) { s.crossfadeClaims = true; }),
         {50, 30},
         {{51, 30}, {53, 30}, {60, 30}},
         juce::Point<float> {61, 30},
         {"xfDown", "xfDragStart x53", "xfDrag x53", "xfDrag x60", "xfDragEnd x61"}},
        {"a refused crossfade drag asks nothing more",
         with (Setup {},
               [] (Setup& s)
               {
                   // The press at x 8 would be a head trim if unclaimed. Once claimed it stays the
                   // crossfade's: the refusal is not asked again on the second move, and the
                   // gesture does not fall back to trimming.
                   s.crossfadeClaims = true;
                   s.crossfadeDragStarts = false;
               }),
         {8, 30},
         {{20, 30}, {30, 30}},
         juce::Point<float> {30, 30},
         {"xfDown", "xfDragStart x20"}},
        {"passthrough sends every event to the passthrough hooks once the crossfade declined",
         with (fades (3000, 3000), [] (Setup& s) { s.passthrough = true; }),
         {8, 30},
         {{20, 30}},
         juce::Point<float> {20, 30},
         {"xfDown", "ptDown", "ptDrag", "ptUp"}},
        {"a passthrough press the crossfade claims becomes a crossfade gesture",
         with (fades (3000, 3000),
               [] (Setup& s)
               {
                   // Both want the press. The crossfade is asked first, so its claim keeps the
                   // whole gesture away from the passthrough hooks.
                   s.passthrough = true;
                   s.crossfadeClaims = true;
               }),
         {8, 30},
         {{20, 30}},
         juce::Point<float> {20, 30},
         {"xfDown", "xfDragStart x20", "xfDrag x20", "xfDragEnd x20"}},
        {"the second press of a double-click starts nothing",
         {},
         {8, 30},
         {{20, 30}},
         juce::Point<float> {20, 30},
         {},
         2},
        {"a clip out of view has no zones",
         with (Setup {},
               [] (Setup& s)
               {
                   // The range starts after the clip's end at 11000. Nothing maps to pixels then,
                   // so x 4, normally in the edge zone, is a plain clip press.
                   s.viewStart = 20000;
                   s.viewEnd = 30000;
               }),
         {4, 30},
         {{20, 30}},
         std::nullopt,
         {"xfDown", "clipDown", "clipDragStart", "clipDrag x20"}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new view for each row, so neither calls nor gesture state leak into the next.
        RecordingView r (c.setup);
        auto& view = r.view;
        view.mouseDown (eventAt (view, c.press, c.press, c.clicks));
        // Each event repeats the original press position, which is what drag distances are
        // measured from.
        for (const auto& move : c.moves)
            view.mouseDrag (eventAt (view, move, c.press, c.clicks));
        if (c.release)
            view.mouseUp (eventAt (view, *c.release, c.press, c.clicks));
        EXPECT_EQ (r.calls, c.calls);
    }
}

TEST (AudioClipComponentGestures, ThePressDecidesPassthroughUntilTheRelease)
{
    // The passthrough test flips (a modifier goes down or up) after the press: the rest of
    // the gesture still goes where the press sent it.
    struct Case
    {
        const char* name;
        bool passthroughAtPress;
        juce::Point<float> press;
        std::vector<std::string> calls;
    };
    // In the trim row the drag goes to x 102 and the release to x 112, beyond the view. The
    // samples 11200 and 12200 are still passed on, so a trim may ask for more than the clip
    // currently shows.
    const std::vector<Case> cases {
        {"a clip drag keeps its hooks",
         false,
         {50, 30},
         {"xfDown", "clipDown", "clipDragStart", "clipDrag x60", "clipDragEnd x70"}},
        {"an edge trim keeps its hooks",
         false,
         {92, 30},
         {"xfDown", "trim 11200 tail +fade px152", "trim 12200 tail +fade commit px162"}},
        {"a passthrough gesture stays one", true, {50, 30}, {"xfDown", "ptDown", "ptDrag", "ptUp"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingView r (RecordingView::Setup {});
        // Shared with the hook below, which replaces the fixed answer from the setup, so the test
        // can flip the value in the middle of a gesture.
        auto passthrough = std::make_shared<bool> (c.passthroughAtPress);
        r.view.shouldPassthroughAllMouseEvents = [passthrough] { return *passthrough; };
        r.view.mouseDown (eventAt (r.view, c.press, c.press));
        EXPECT_TRUE (r.view.isGestureActive());
        // Reports the mode taken at the press, before the flag is flipped.
        EXPECT_EQ (r.view.isPassthroughGesture(), c.passthroughAtPress);
        *passthrough = ! c.passthroughAtPress;
        r.view.mouseDrag (eventAt (r.view, c.press + juce::Point<float> (10, 0), c.press));
        r.view.mouseUp (eventAt (r.view, c.press + juce::Point<float> (20, 0), c.press));
        // The release ends the gesture even though the passthrough answer has changed in the
        // meantime.
        EXPECT_FALSE (r.view.isGestureActive());
        EXPECT_EQ (r.calls, c.calls);
    }
}

TEST (AudioClipComponentGestures, PointerMovesAndExitsReachTheCrossfadeHooksInEitherMode)
{
    for (const bool passthrough : {false, true})
    {
        RecordingView::Setup setup;
        setup.passthrough = passthrough;
        RecordingView r (setup);
        // RecordingView leaves the move and exit hooks unset, so the lists of the hover tests stay
        // free of move lines. Here they are installed to show that passthrough does not silence
        // them.
        r.view.onCrossfadePointerMove = [&r] (const juce::MouseEvent& e)
        { r.record ("xfMove " + RecordingView::x (e)); };
        r.view.onCrossfadePointerExit = [&r] (const juce::MouseEvent&) { r.record ("xfExit"); };
        r.view.mouseMove (eventAt (r.view, {30, 30}, {30, 30}));
        r.view.mouseExit (eventAt (r.view, {130, 30}, {130, 30}));
        EXPECT_EQ (r.calls, (std::vector<std::string> {"xfMove x30", "xfExit"}));
    }
}

TEST (AudioClipComponentGestures, DoubleClickAndAViewWithoutHooks)
{
    // The owner's double-click, or the passthrough one.
    for (const bool passthrough : {false, true})
    {
        RecordingView::Setup setup;
        setup.passthrough = passthrough;
        RecordingView r (setup);
        r.view.mouseDoubleClick (eventAt (r.view, {50, 30}, {50, 30}, 2));
        // Exactly one hook gets the double-click; the other must not be called as well.
        EXPECT_EQ (r.calls, (std::vector<std::string> {passthrough ? "ptDouble" : "double"}));
    }

    // The clip extractor installs nothing: the default passthrough test keeps every event
    // away from the gesture code, and the view paints as usual.
    AudioClipComponent view (makeClip (3000, 3000), trackBlue);
    view.setBounds (0, 0, 100, 60);
    view.setViewRange (clipStart, clipEnd);
    // Reference image, taken before any mouse event has reached the view.
    const auto before = guitest::paintIntoImage (view, juce::Colours::black);
    view.mouseEnter (eventAt (view, {8, 30}, {8, 30}));
    view.mouseMove (eventAt (view, {28, 30}, {28, 30}));
    // x 28 lies on the fade-in handle. With passthrough off, hovering and dragging there would
    // paint a bar, so the comparison below would notice an event that got through.
    view.mouseDown (eventAt (view, {28, 30}, {28, 30}));
    view.mouseDrag (eventAt (view, {40, 30}, {28, 30}));
    view.mouseUp (eventAt (view, {40, 30}, {28, 30}));
    view.mouseDoubleClick (eventAt (view, {40, 30}, {40, 30}, 2));
    const auto after = guitest::paintIntoImage (view, juce::Colours::black);
    // Makes sure something was painted in the body below the 17 px title; two blank images would
    // also compare equal.
    EXPECT_GT (countNear (after, {0, 17, 100, 43}, trackBlue, 60), 0);
    // Compares every pixel and stops at the first difference, which names its position instead of
    // flooding the log.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ (before.getPixelAt (x, y), after.getPixelAt (x, y)) << x << ", " << y;

    // Clearing the passthrough test brings the default back.
    view.shouldPassthroughAllMouseEvents = nullptr;
    int downs = 0;
    view.onPassthroughMouseDown = [&] (const juce::MouseEvent&) { ++downs; };
    // The same press on the fade handle now has to reach the passthrough hook, once.
    view.mouseDown (eventAt (view, {28, 30}, {28, 30}));
    EXPECT_EQ (downs, 1);
}
} // namespace clipviewtest
