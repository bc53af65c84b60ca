/*
 * Builds one fixed page that shows icons, buttons, faders, meters, fonts, fade shapes and the
 * theme palette side by side. The constructor creates the child widgets, puts them into chosen
 * states and finally sets the size, which triggers resized to place them. paint draws the headings
 * and whatever is not a component. Both use fixed coordinates on the same 1180 x 760 page, so
 * moving a group means changing resized and paint together.
 */
#include "GalleryComponent.h"

#include "Gui/Components/Common/tools/LevelMeter.h"
#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"
#include "Gui/Components/Common/ui/CachedPaintLayer.h"
#include "Gui/Components/Common/ui/ClipRoundedRect.h"
#include "Gui/Components/Common/ui/DrawSvgUtils.h"
#include "Gui/Components/Common/ui/FadeShapePainter.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/OklchHuePicker.h"
#include "Gui/Components/Common/ui/ScrollBarLook.h"
#include "Gui/Components/Common/ui/SvgButton.h"
#include "Gui/Components/Common/ui/SvgIcon.h"
#include "Gui/Components/Common/ui/ThemeSerializer.h"
#include "Gui/Components/Common/ui/ToolbarButton.h"

#include <cmath>

namespace
{
const juce::Colour galleryBase { 0xff0d0b0e };
const juce::Colour gallerySurface { 0xff1a171c };
const juce::Colour galleryText { 0xffe0dde3 };
const juce::Colour gallerySecondary { 0xff8e8694 };
} // namespace

// Named, not anonymous: GalleryComponent::Widgets holds these.
namespace galleryWidgets
{
/** A ruler-like cached layer: ticks and numbers, as the timeline ruler will draw. */
struct GalleryRulerLayer : CachedPaintLayer
{
    GalleryRulerLayer() : CachedPaintLayer (CacheOpacity::opaque, CacheScaleMode::physical) {}
    void paint (juce::Graphics& g) override
    {
        // The layer is declared opaque to the cache, so the whole area has to be covered by an
        // opaque colour before anything else is drawn.
        g.fillAll (juce::Colour (0xff0d0b0e));
        g.setColour (gallerySecondary);
        g.setFont (Fonts::p (10.0f, Fonts::regular));
        // A tick every 10 px, with every tenth one longer and numbered. At the 520 px width set in
        // resized, the numbers 0 to 5 appear at x 0, 100 and so on up to 500.
        for (int x = 0, i = 0; x < getWidth(); x += 10, ++i)
        {
            const int length = i % 10 == 0 ? 12 : 5;
            g.drawVerticalLine (x, (float) (getHeight() - length), (float) getHeight());
            if (i % 10 == 0)
                g.drawText (juce::String (i / 10), x + 3, 2, 30, 12, juce::Justification::centredLeft, false);
        }
        // Drawn after the ticks, so the base line runs unbroken across their lower ends.
        g.setColour (juce::Colour (0xff2a262e));
        g.drawHorizontalLine (getHeight() - 1, 0.0f, (float) getWidth());
    }
};

/** Shows the scroll bar look on a tall list. */
struct GalleryScrollArea : juce::Component
{
    GalleryScrollArea()
    {
        content.setSize (100, 600);
        // False leaves ownership with this struct, where the content is a member; the viewport
        // must not delete it.
        viewport.setViewedComponent (&content, false);
        viewport.setScrollBarThickness (8);
        viewport.setLookAndFeel (&look);
        // 120 px is six rows of 20 px, so Row 7 is at the top and the scroll bar's thumb stands
        // away from its end.
        viewport.setViewPosition (0, 120);
        addAndMakeVisible (viewport);
    }
    // The look is declared after the viewport and so is destroyed first. Detaching it here keeps
    // the viewport from referring to a look that is gone.
    ~GalleryScrollArea() override { viewport.setLookAndFeel (nullptr); }
    void resized() override { viewport.setBounds (getLocalBounds()); }
    void paint (juce::Graphics& g) override { g.fillAll (gallerySurface); }

    struct Rows : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setFont (Fonts::p (12.0f, Fonts::regular));
            // 30 rows of 20 px fill exactly the 600 px height given to the content; changing one
            // number means changing the other.
            for (int i = 0; i < 30; ++i)
            {
                g.setColour (i % 2 == 0 ? juce::Colour (0xff252129) : gallerySurface);
                g.fillRect (0, i * 20, getWidth(), 20);
                g.setColour (gallerySecondary);
                g.drawText ("Row " + juce::String (i + 1), 8, i * 20, getWidth() - 16, 20, juce::Justification::centredLeft);
            }
        }
    } content;
    juce::Viewport viewport;
    ScrollBarLook look;
};
} // namespace galleryWidgets

namespace
{
// A quarter sine from 0 to 1, with about 0.707 at t = 0.5. Paired with its mirror at 1 - t, the
// squares of the two gains add up to 1 at every point.
float constantPowerIn (float t) { return std::sin (t * juce::MathConstants<float>::halfPi); }
} // namespace

// Defined here so the widget headers stay out of the class's own header. The unique_ptr to it
// needs the complete type on deletion, which is why the destructor is defaulted further down in
// this source file.
struct GalleryComponent::Widgets
{
    juce::OwnedArray<SvgIcon> icons;
    SvgButton playButton { SVG_Assets::play, gallerySecondary };
    SvgButton recordButton { SVG_Assets::record, gallerySecondary };
    ui::ToolbarButton pointerTool { SVG_Assets::pointer, ui::ToolbarButton::InteractionMode::selectable };
    ui::ToolbarButton moveTool { SVG_Assets::move, ui::ToolbarButton::InteractionMode::selectable };
    ui::ToolbarButton followTool { SVG_Assets::insertionFollowsPlayback, ui::ToolbarButton::InteractionMode::selectable };
    ui::ToolbarButton insertTool { SVG_Assets::insertClipSquare, ui::ToolbarButton::InteractionMode::momentary };
    galleryWidgets::GalleryRulerLayer ruler;
    galleryWidgets::GalleryScrollArea scrollArea;
    RotaryFader volumeKnob;
    LabelledRotaryFader panKnob { "Pan" };
    LabelledRotaryFader widthKnob { "Width" };
    LabelledVerticalFader mainFader { "Main" };
    LevelMeter stereoMeter { 2 };
    LevelMeter surroundMeter { 8 };
    OklchHuePicker huePicker { juce::Colour (0xffd7a256) };
    // The two marker drawings are not added as children; paint draws them itself.
    std::unique_ptr<juce::Drawable> markerFace, markerStroke;
};

ApplicationDefaultTypeface::ApplicationDefaultTypeface()
{
    // This changes the process-wide default look and feel, so it affects all text using the
    // default sans-serif font for as long as this object lives.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (Fonts::p (14.0f, Fonts::regular).getTypefacePtr());
}

ApplicationDefaultTypeface::~ApplicationDefaultTypeface()
{
    // Drops the override, so the shared look and feel does not hold on to the typeface after this
    // object is gone.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (nullptr);
}

GalleryComponent::GalleryComponent() : widgets (std::make_unique<Widgets>())
{
    auto& w = *widgets;
    // Walks the asset values 0 to 22 by number, which gives 23 icons. An asset numbered above 22
    // does not show up until this bound is raised.
    for (int asset = 0; asset <= 22; ++asset)
    {
        // This one icon gets the brighter text colour; the others get the secondary colour.
        const bool untintedTrack = asset == (int) SVG_Assets::fader;
        addAndMakeVisible (w.icons.add (new SvgIcon ((SVG_Assets) asset, untintedTrack ? galleryText : gallerySecondary)));
    }
    w.recordButton.setTintColours (gallerySecondary, juce::Colour (0xffe64553));
    w.recordButton.setActive (true);
    w.playButton.setActive (true);
    w.pointerTool.setSelected (true);
    // The explicit element type is needed because the widgets have different classes and share
    // only the Component base.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &w.playButton, &w.recordButton, &w.pointerTool,
                                                                         &w.moveTool, &w.followTool, &w.insertTool, &w.ruler,
                                                                         &w.scrollArea, &w.volumeKnob, &w.panKnob, &w.widthKnob,
                                                                         &w.mainFader, &w.stereoMeter, &w.surroundMeter,
                                                                         &w.huePicker })
        addAndMakeVisible (c);

    w.volumeKnob.setValue (-6.0f);
    w.volumeKnob.setLabel (juce::String ("Send A"));

    // A range of -1 to 1 around the centre, where the text "C" replaces the zero. The value is set
    // after the configuration, so -0.35 is judged against this range.
    RotaryFader::Config pan;
    pan.range = { -1.0f, 1.0f };
    pan.zeroText = juce::String ("C");
    pan.unit = "";
    w.panKnob.setConfig (pan);
    w.panKnob.getFader().setValue (-0.35f);

    // The stored value runs from 0 to 2 and is scaled by 100 for display without decimals, so 1.0
    // reads as 100 %.
    RotaryFader::Config width;
    width.domain = rotary_value_mapper::ValueDomain::linear;
    width.range = { 0.0f, 2.0f };
    width.defaultValue = 1.0f;
    width.unit = "%";
    width.displayScale = 100.0f;
    width.decimals = 0;
    w.widthKnob.setConfig (width);

    w.mainFader.setValue (-3.5f);

    // The first reading lifts the meter and the second halves both channels. The 25 ticks of 1/30
    // s then let it fall for about 0.83 s, so it shows a state in motion. Stepping the time by
    // hand makes the picture the same on every run, with no timer involved.
    MeteringLevelSnapshot stereo;
    stereo.channelCount = 2;
    stereo.peak = { 0.7f, 1.0f };
    w.stereoMeter.setMeterLevelSnapshot (stereo);
    w.stereoMeter.tickBallistics (1.0f / 30.0f);
    stereo.peak = { 0.35f, 0.5f };
    w.stereoMeter.setMeterLevelSnapshot (stereo);
    for (int i = 0; i < 25; ++i)
        w.stereoMeter.tickBallistics (1.0f / 30.0f);

    MeteringLevelSnapshot surround;
    surround.channelCount = 8;
    // One peak per channel, eight in total, to match both channelCount and the meter's own 8. A
    // single tick shows the rise without any fall.
    surround.peak = { 0.9f, 0.8f, 0.6f, 0.2f, 0.05f, 0.4f, 0.3f, 0.01f };
    w.surroundMeter.setMeterLevelSnapshot (surround);
    w.surroundMeter.tickBallistics (1.0f / 30.0f);

    // The same asset is loaded twice in different colours: one drawing for the face, one for the
    // outline around it.
    w.markerFace = SvgFactory::load (SVG_Assets::marker, juce::Colour (0xffd7a256));
    w.markerStroke = SvgFactory::load (SVG_Assets::marker, galleryBase);

    // Comes last because the size change calls resized, which reaches into the widgets.
    setSize (1180, 760);
}

GalleryComponent::~GalleryComponent() = default;

void GalleryComponent::resized()
{
    auto& w = *widgets;
    // Twelve icons per row with a 44 px step. Index 12 starts the second row at (20, 194), and the
    // last one, index 22, lands at (460, 194). A full row ends at x 536, just short of the buttons
    // at 560.
    for (int i = 0; i < w.icons.size(); ++i)
        w.icons[i]->setBounds (20 + (i % 12) * 44, 150 + (i / 12) * 44, 32, 32);
    w.playButton.setBounds (560, 150, 28, 28);
    w.recordButton.setBounds (596, 150, 28, 28);
    w.pointerTool.setBounds (560, 194, 28, 28);
    w.moveTool.setBounds (592, 194, 28, 28);
    w.followTool.setBounds (624, 194, 28, 28);
    w.insertTool.setBounds (656, 194, 28, 28);

    w.ruler.setBounds (20, 270, 520, 24);
    w.scrollArea.setBounds (560, 250, 140, 160);

    w.volumeKnob.setBounds (20, 560, 60, 80);
    w.panKnob.setBounds (100, 560, 60, 80);
    w.widthKnob.setBounds (180, 560, 60, 80);
    w.mainFader.setBounds (270, 470, 70, 266);
    // The width comes from the channel count, which must match the count each meter was built
    // with.
    w.stereoMeter.setBounds (360, 486, LevelMeter::getPreferredWidthForChannels (2), 234);
    w.surroundMeter.setBounds (400, 486, LevelMeter::getPreferredWidthForChannels (8), 234);
    w.huePicker.setBounds (860, 30, 300, 300);
}

void GalleryComponent::paint (juce::Graphics& g)
{
    // Counts the repaints of the page itself, so a caller can tell whether a change in a child
    // made the whole page paint again.
    ++paintCount;
    g.fillAll (galleryBase);

    // Leaves its own colour and font set in g, so code drawing text after a heading has to set
    // both again.
    auto heading = [&] (const juce::String& text, int x, int y) {
        g.setColour (gallerySecondary);
        g.setFont (Fonts::h3 (Fonts::bold));
        g.drawText (text, x, y, 400, 20, juce::Justification::centredLeft);
    };

    // Typefaces.
    heading ("Typefaces", 20, 10);
    g.setColour (galleryText);
    g.setFont (Fonts::p (24.0f, Fonts::thin));
    g.drawText ("Roboto Thin 24", 20, 34, 260, 30, juce::Justification::centredLeft);
    g.setFont (Fonts::p (24.0f, Fonts::regular));
    g.drawText ("Roboto Regular 24", 280, 34, 260, 30, juce::Justification::centredLeft);
    g.setFont (Fonts::p (24.0f, Fonts::bold));
    g.drawText ("Roboto Bold 24", 560, 34, 260, 30, juce::Justification::centredLeft);
    g.setFont (Fonts::tc (24.0f));
    g.setColour (juce::Colour (0xffd7a256));
    g.drawText ("01:00:12:05", 20, 70, 260, 30, juce::Justification::centredLeft);
    g.setColour (galleryText);
    g.setFont (Fonts::trackHeaderToggle (18.0f, Fonts::regular));
    g.drawText ("Nunito Sans M S", 280, 70, 200, 30, juce::Justification::centredLeft);
    g.setFont (Fonts::trackHeaderToggle (18.0f, Fonts::bold));
    g.drawText ("Bold M S", 460, 70, 120, 30, juce::Justification::centredLeft);
    g.setFont (Fonts::p (8.0f, Fonts::regular));
    g.drawText ("8 px clip label", 600, 78, 120, 14, juce::Justification::centredLeft);

    // Only the heading and the marker are drawn here; the icons and buttons are child components
    // placed by resized.
    heading ("Icons, buttons, toolbar", 20, 118);
    // The import marker: an accent pin with a solid dark outline.
    DrawSvgUtils::drawWithSolidStroke (g, { 720.0f, 150.0f, 16.0f, 16.0f }, widgets->markerFace.get(),
                                       widgets->markerStroke.get(), 1.0f, 1.0f);

    heading ("Cached ruler layer, scroll bar", 20, 244);

    // Fades and crossfades over clip bodies.
    heading ("Fades, crossfades, clip outlines", 20, 310);
    const FadeShapePainter::Style fadeStyle { galleryBase.withAlpha (0.55f), gallerySecondary, galleryText, 6.0f, 1.0f, 1.5f, 64 };
    struct FadeSample
    {
        const char* name;
        FadeShapePainter::Shape shape;
    };
    // The shapes map 0..1 to a gain in 0..1. At t = 0.5, "Exp in" gives 0.25, "Exp out" 0.75 and
    // "Power" about 0.707. "Linear" passes an empty shape and leaves the curve to the painter.
    const FadeSample samples[] = { { "Linear", {} },
                                   { "Exp in", [] (float t) { return t * t; } },
                                   { "Exp out", [] (float t) { return 1.0f - (1.0f - t) * (1.0f - t); } },
                                   { "Power", [] (float t) { return constantPowerIn (t); } } };
    const FadeInShapePainter fadeIn;
    const FadeOutShapePainter fadeOut;
    for (int i = 0; i < 4; ++i)
    {
        // Samples are 120 px wide with a 130 px step, so the fourth ends at x 530. The fade-in
        // covers the left 50 px and the fade-out the right 50 px, which leaves 20 px of plain body
        // between them.
        const juce::Rectangle<float> clip (20.0f + (float) i * 130.0f, 336.0f, 120.0f, 60.0f);
        g.setColour (juce::Colour (0xff4c8cff).withAlpha (0.45f));
        g.fillPath (ClipRoundedRect::create (clip, 6.0f, true, true));
        fadeIn.paint (g, clip.withWidth (50.0f), samples[i].shape, 0.0f, 1.0f, fadeStyle);
        // Mirrors the fade-in curve in time: "Exp in" at t = 0.25 becomes s (0.75) = 0.5625, and
        // it falls to 0 at t = 1. An empty shape has to stay empty, since a lambda around it would
        // look valid and then call nothing.
        auto outShape = samples[i].shape ? FadeShapePainter::Shape ([s = samples[i].shape] (float t) { return s (1.0f - t); })
                                         : FadeShapePainter::Shape();
        fadeOut.paint (g, clip.withTrimmedLeft (70.0f), outShape, 0.0f, 1.0f, fadeStyle);
        g.setColour (gallerySecondary);
        g.setFont (Fonts::p (11.0f, Fonts::regular));
        g.drawText (samples[i].name, clip.withY (clip.getBottom() + 2.0f).withHeight (14.0f).toNearestInt(),
                    juce::Justification::centred);
    }

    const CrossfadeShapePainter crossfade;
    const FadeShapePainter::Style crossStyle { juce::Colour (0xffd7a256).withAlpha (0.18f), juce::Colour (0xffd7a256),
                                               galleryText, 6.0f, 1.0f, 1.5f, 64 };
    // Both crossfade shapes take the same t, so the outgoing one must fall from 1 to 0 itself. The
    // first pair is linear: the default shape in, 1 - t out.
    crossfade.paint (g, { 20.0f, 420.0f, 120.0f, 50.0f }, {}, [] (float t) { return 1.0f - t; }, crossStyle);
    // The constant-power pair: both curves are at about 0.707 in the middle, where the linear pair
    // is at 0.5.
    crossfade.paint (g, { 150.0f, 420.0f, 120.0f, 50.0f }, [] (float t) { return constantPowerIn (t); },
                     [] (float t) { return constantPowerIn (1.0f - t); }, crossStyle);

    // The two flags run through their four combinations: i = 0 sets both, 1 only the second, 2
    // only the first, 3 neither. The half-pixel origin puts the 1 px lines on whole pixels, and
    // the last outline ends at 476.5 + 54 = 530.5.
    g.setColour (juce::Colour (0xff453f4a));
    // Four outlines in the column's remaining 240 px (it ends at x 540, as the ruler does).
    for (int i = 0; i < 4; ++i)
        ClipRoundedRect::stroke (g, { 290.5f + (float) i * 62.0f, 420.5f, 54.0f, 49.0f }, 6.0f, i % 2 == 0, i < 2, 1.0f);

    heading ("Faders and meters", 20, 480);
    heading ("OKLCH hue picker", 860, 6);

    // The palette as the theme export names it.
    heading ("Palette", 720, 350);
    // Keeps the exported tree alive: the loops below walk references into its properties. The tree
    // has two levels, groups and then colours, and each group has to be an object.
    const auto theme = ThemeSerializer::exportCurrentTheme();
    int row = 0;
    g.setFont (Fonts::p (11.0f, Fonts::regular));
    for (const auto& group : theme.getDynamicObject()->getProperties())
        for (const auto& colour : group.value.getDynamicObject()->getProperties())
        {
            // Ten swatches per column, 26 px apart, with columns 220 px apart. Entry 13 goes to x
            // 940, y 376 + 3 * 26 = 454. A third column would start at 1160, where the page has
            // only 20 px left.
            const int x = 720 + (row / 10) * 220, y = 376 + (row % 10) * 26;
            // Replaces the leading character with an opaque alpha: "#d7a256" becomes "ffd7a256".
            g.setColour (juce::Colour::fromString ("ff" + colour.value.toString().substring (1)));
            g.fillRoundedRectangle ((float) x, (float) y, 20.0f, 20.0f, 4.0f);
            g.setColour (juce::Colour (0xff453f4a));
            // Inset by half a pixel, so the 1 px outline stays within the 20 px swatch.
            g.drawRoundedRectangle ((float) x + 0.5f, (float) y + 0.5f, 19.0f, 19.0f, 4.0f, 1.0f);
            g.setColour (galleryText);
            g.drawText (colour.name.toString() + "  " + colour.value.toString(), x + 28, y, 190, 20,
                        juce::Justification::centredLeft);
            // Counts across groups, so the palette runs on without a gap where a new group begins.
            ++row;
        }
}
