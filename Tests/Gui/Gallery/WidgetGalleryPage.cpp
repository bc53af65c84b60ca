/*
 * Builds a fixed-size page of widgets already put into chosen states, so that one paint shows them
 * all. The constructor creates the settings column and two modal layers, sizes the page, which
 * runs the layout, and then hands each layer its panel. Layout and painting use matching fixed
 * coordinates: resized() places the three areas, and paint() draws a caption above each and a
 * frame round the two layers. The example panel holds the card of buttons, so that card reaches
 * the screen through the second layer.
 */
#include "WidgetGalleryPage.h"

#include "Gui/Components/Common/ui/BasicSettingComponent.h"
#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"
#include "Gui/Components/Common/ui/MultiStateToggleButton.h"
#include "Gui/Components/Common/ui/PrimaryContainer.h"
#include "Gui/Components/Common/ui/RectToggleButton.h"
#include "Gui/Components/Common/ui/RoundedButton.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Components/Common/ui/TabBar.h"
#include "Gui/GuiTestSupport.h"

namespace widget_gallery
{
// Shared by the page's own painting and the colour pairs of the mute and solo toggles, so a change
// here alters both.
const juce::Colour pageBase { 0xff0d0b0e };
const juce::Colour pageSecondary { 0xff8e8694 };

/** The settings column: tabs over rows of every kind, inside a titled section frame. */
struct SettingsColumn : PrimaryContainer
{
    SettingsColumn() : PrimaryContainer (nullptr)
    {
        setTitle ("Project Settings");
        tabs.setTabs ({ { 1, "Interface" }, { 2, "Transport" }, { 3, "Editing" }, { 4, "Mixing" } });
        tabs.setSelectedTab (2);
        addAndMakeVisible (tabs);

        // The first string of each item is the one the rows are set by, the second is its text:
        // "48000" below goes with "48 kHz", and "s" with "seconds".
        const std::vector<SelectableList::Item> rates { { "44100", "44.1 kHz" }, { "48000", "48 kHz" } };
        const std::vector<SelectableList::Item> units { { "s", "seconds" }, { "f", "frames" } };
        // Each rows.back() below means the row pushed just before it, so a new row must go in
        // together with its own setup lines.
        rows.push_back (BasicSettingComponent::dropdown ("Sample rate", rates));
        rows.back()->setValue ("48000", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::checkbox ("Follow playback"));
        rows.back()->setValue ("true", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::checkbox ("Snap to frames"));
        rows.push_back (BasicSettingComponent::textInput ("Session name"));
        rows.back()->setValue ("Reel 3 dialogue", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::textInputWithSuffix ("Nudge", "frames"));
        rows.back()->setInputPolicy (std::make_shared<IntegerInputPolicy> (1));
        rows.back()->setValue ("12", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::textInputWithDropdown ("Pre-roll", units));
        // This row holds two values, set separately: the text "2.5" and the unit "s".
        rows.back()->setValue ("2.5", juce::dontSendNotification);
        rows.back()->setDropdownValue ("s", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::textWithButton ("Audio folder", "Choose..."));
        rows.back()->setValue ("~/Projects/Reel 3/Audio", juce::dontSendNotification);
        rows.push_back (BasicSettingComponent::textInput ("A label far too long for its column"));
        rows.back()->setValue ("01:00:00:00", juce::dontSendNotification);
        for (auto& row : rows)
        {
            row->setLabelWidth (150);
            addAndMakeVisible (*row);
        }
    }
    void resized() override
    {
        auto area = getContainerBounds();
        tabs.setBounds (area.removeFromTop (30));
        area.removeFromTop (8);
        // Eight rows of 34 after the 30 for tabs and the gap of 8 need a height of 310.
        // removeFromTop takes no more than is left, so in a shorter area the last rows shrink,
        // down to nothing, without any error.
        for (auto& row : rows)
            row->setBounds (area.removeFromTop (34));
    }

    TabBar tabs;
    // The rows own the components; addAndMakeVisible keeps only plain pointers to them. Growing
    // the vector moves the owners but not the components, so those pointers stay valid.
    std::vector<std::unique_ptr<BasicSettingComponent>> rows;
};

/** A card of buttons and toggles in their states. */
struct ButtonsCard : SecondaryContainer
{
    ButtonsCard() : SecondaryContainer (nullptr)
    {
        setTitle ("Buttons and toggles");
        for (juce::Component* c : std::initializer_list<juce::Component*> { &primary, &secondary, &disabled, &pressed, &stemOn,
                                                                              &stemOff, &stemDisabled, &checkOn, &checkOff,
                                                                              &checkDisabled, &mute, &solo })
            addAndMakeVisible (c);
        // No mouseUp follows, which is what leaves the button held.
        pressed.mouseDown (guitest::mouseEvent (pressed, { 1.0f, 1.0f }, guitest::left)); // shown held down
        stemOn.setActive (true);
        stemDisabled.setEnabled (false);
        checkOn.setToggleState (true, juce::dontSendNotification);
        checkDisabled.setToggleState (true, juce::dontSendNotification);
        checkDisabled.setEnabled (false);
        // The first argument is the state a colour pair belongs to; applyState below uses the same
        // numbering to put mute in state 1.
        for (auto* toggle : { &mute, &solo })
        {
            toggle->setColors (0, juce::Colour (0xff332e38), pageSecondary);
            toggle->setColors (1, juce::Colour (0xfff9b03f), pageBase);
        }
        mute.applyState (1, false);
    }
    void resized() override
    {
        auto area = getContainerBounds();
        // Each call cuts the next line off the shared area, so the order of calls is the order on
        // the card: lines start at 0, 36 and 72 from the top.
        auto line = [&] { auto l = area.removeFromTop (28); area.removeFromTop (8); return l; };
        auto first = line();
        // The gap is part of the slot: 80 less 8 leaves buttons 72 wide, and the four slots take
        // 320.
        for (auto* b : { &primary, &secondary, &disabled, &pressed })
            b->setBounds (first.removeFromLeft (80).withTrimmedRight (8));
        auto second = line();
        for (auto* t : { &stemOn, &stemOff, &stemDisabled })
            t->setBounds (second.removeFromLeft (70).withTrimmedRight (8));
        auto third = line();
        for (auto* c : { &checkOn, &checkOff, &checkDisabled })
            c->setBounds (third.removeFromLeft (30).withSizeKeepingCentre (18, 18));
        // The check boxes used three slots of 30, so after this gap mute's slot starts at 110 and
        // mute itself, 24 wide in 28, at 112.
        third.removeFromLeft (20);
        mute.setBounds (third.removeFromLeft (28).withSizeKeepingCentre (24, 20));
        solo.setBounds (third.removeFromLeft (28).withSizeKeepingCentre (24, 20));
    }

    RoundedButton primary { "Save", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f };
    RoundedButton secondary { "Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f };
    RoundedButton disabled { "Apply", RoundedButton::State::disabled, RoundedButton::ButtonType::primary, 12.0f };
    RoundedButton pressed { "Held", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f };
    RectToggleButton stemOn { "DX", juce::Colour (0xffd7a256) };
    RectToggleButton stemOff { "FX", juce::Colour (0xffd7a256) };
    RectToggleButton stemDisabled { "MX", juce::Colour (0xffd7a256) };
    Checkbox checkOn, checkOff, checkDisabled;
    MultiStateToggleButton mute { "M" };
    MultiStateToggleButton solo { "S" };
};

/** A titled, resizable panel with a footer, standing for the dialogs of the later views. */
struct ExamplePanel : ModalPanel
{
    ExamplePanel()
    {
        addAndMakeVisible (card);
        addAndMakeVisible (ok);
        addAndMakeVisible (cancel);
    }
    int getMinWidth() const override { return 400; }
    int getPreferredContentHeight() const override { return 190; }
    int getFooterHeight() const override { return 40; }
    bool isResizable() const override { return true; }
    float getMaxHeightRatio() const override { return 0.9f; }
    juce::String getTitle() const override { return "Rename tracks"; }
    // Nothing to draw here: the card is a child component and paints itself.
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int> area) override { card.setBounds (area.reduced (4)); }
    void resizeFooter (juce::Rectangle<int> area) override
    {
        // A footer 40 high leaves buttons 28 high. They are cut from the right, so at a width of
        // 400 "Rename" spans 322 to 392 and "Cancel" 244 to 314.
        area = area.reduced (8, 6);
        ok.setBounds (area.removeFromRight (70));
        area.removeFromRight (8);
        cancel.setBounds (area.removeFromRight (70));
    }

    ButtonsCard card;
    RoundedButton ok { "Rename", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f };
    RoundedButton cancel { "Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f };
};
} // namespace widget_gallery

// Defined here so that the header needs none of the widget kit's includes.
struct WidgetGalleryPage::Widgets
{
    widget_gallery::SettingsColumn settings;
    LocalModalLayer confirmationLayer;
    LocalModalLayer panelLayer;
};

// The typeface member is declared before the widgets, so the default face is in place before any
// widget is built and is put back only after they are destroyed. Keep that order in the class.
WidgetGalleryPage::WidgetGalleryPage() : widgets (std::make_unique<Widgets>())
{
    auto& w = *widgets;
    addAndMakeVisible (w.settings);
    addAndMakeVisible (w.confirmationLayer);
    addAndMakeVisible (w.panelLayer);
    // Calls resized() at once, which reads the widgets, so they must exist by now. It also gives
    // both layers their bounds before a panel is shown in them.
    setSize (1180, 760);
    // Both callbacks are empty because the call-out is here only to be seen.
    w.confirmationLayer.showModalPanel (std::make_unique<MessageCallOut> (MessageConfigs::makeDeleteTracksFolder ([] {}, [] {})));
    w.panelLayer.showModalPanel (std::make_unique<widget_gallery::ExamplePanel>());
}

// Defaulted here, where Widgets is a complete type, because unique_ptr needs that to delete it.
WidgetGalleryPage::~WidgetGalleryPage() = default;

void WidgetGalleryPage::resized()
{
    // Positions ignore the current size: the right edge is 1160 and the bottom 740, which leaves a
    // margin of 20 in the 1180 by 760 page. The captions in paint() repeat these coordinates, so
    // move them together.
    auto& w = *widgets;
    w.settings.setBounds (20, 40, 520, 400);
    w.confirmationLayer.setBounds (580, 40, 580, 300);
    w.panelLayer.setBounds (580, 370, 580, 370);
}

void WidgetGalleryPage::paint (juce::Graphics& g)
{
    // Snapshots run through paint() as well, so the count covers more than paints on screen.
    ++paintCount;
    g.fillAll (widget_gallery::pageBase);
    g.setColour (widget_gallery::pageSecondary);
    g.setFont (Fonts::h3 (Fonts::bold));
    g.drawText ("Settings column", 20, 10, 400, 20, juce::Justification::centredLeft);
    g.drawText ("Confirmation call-out", 580, 10, 400, 20, juce::Justification::centredLeft);
    g.drawText ("Modal panel", 580, 346, 400, 20, juce::Justification::centredLeft);
    // The hosts' areas, so that the centring shows.
    g.setColour (juce::Colour (0xff2a262e));
    // The bounds are read from the layers, so the frames follow resized(). A parent paints before
    // its children, so whatever a layer draws goes over its frame.
    g.drawRect (widgets->confirmationLayer.getBounds(), 1);
    g.drawRect (widgets->panelLayer.getBounds(), 1);
}
