/*
 * Drives a whole inspector section with a real edit and selection, while fakes stand in for the
 * graph actions, the editor window and the modal host. A test changes the selection or the model
 * and then reads back header text, visibility, heights and the count of layout callbacks.
 * Selection changes show at once, but model changes arrive through the message loop, so those
 * tests pump messages until the expected state appears or a time limit passes. The last part
 * compares painted pixels with reference drawings, and a separate test covers the reverb component
 * alone.
 */
#include "InspectorFixture.h"

#include "../PluginChain/PluginChainTestSupport.h"

#include "Audio/PluginCatalog.h"
#include "Gui/Panels/Inspector/InspectorSection.h"
#include "Gui/Panels/Inspector/InspectorTargetTrackController.h"
#include "Gui/Panels/Inspector/ReverbComponent.h"
#include "Gui/Panels/PluginChain/PluginPickerModal.h"

#include "Gui/Components/Common/ui/Fonts.h"
#include "Gui/Components/Common/ui/TextRenderer.h"
#include "Gui/GuiTestSupport.h"
#include "Model/AuxBusTrack.h"
#include "Model/AuxBuses.h"
#include "Model/RenameTracksAction.h"
#include "TestSupport.h"

// The "Inspector" box over a real edit: which sections show, when its owner is told to
// relay out, the header's lock and names, the geometry of its sections and its inserts
// going to every target. Also the unplaced "Reverb A" section.

namespace inspectorsectiontest
{
using namespace inspectortest;

class InspectorSectionTest : public InspectorFixture
{
protected:
    void SetUp() override
    {
        InspectorFixture::SetUp();
        // The section works on members of this fixture and its base, so it is made after the base
        // SetUp has filled the edit.
        section = std::make_unique<InspectorSection> (edit, graph, windows, host, selection, gestures, &catalog);
        // Hooked up after construction, so the count starts at zero and covers only what a test
        // does from here on.
        section->onLayoutChanged = [this] { ++layoutChanges; };
        section->setBounds (0, 0, 300, 700);
    }

    // Ends the section while the edit, the window manager and the modal host it was given are
    // still alive.
    void TearDown() override { section.reset(); }

    /** Picks the catalogue's only plug-in through the inspector's "+" and the real picker. */
    void addThroughThePicker()
    {
        // The host keeps the modal it is asked to show, so the primary action can be triggered
        // directly. No entry is chosen first, which works because the catalogue holds just one. A
        // failed ASSERT leaves only this helper and not the calling test.
        auto& list = section->getInserts().getList();
        ASSERT_TRUE (list.canAddPlugin());
        list.onAddPluginRequested (list.getAddButton().getScreenBounds());
        ASSERT_NE (host.shown, nullptr);
        host.shown->triggerPrimaryAction();
        EXPECT_EQ (host.shown, nullptr);
    }

    const PluginCatalog catalog {PluginFileFormat::VST3, {chaintest::entry ("Comp", "Zam")}};
    editingtest::CountingGraphActions graph;
    chaintest::ProbingEditorWindow window;
    // Built on the probing window above, so the two must keep this order.
    PluginEditorWindowsManager windows {window};
    chaintest::CapturingModalHost host;
    std::unique_ptr<InspectorSection> section;
    int layoutChanges = 0;
};

TEST_F (InspectorSectionTest, SectionsAppearWithTheFirstTargetAndTheOwnerIsToldOnce)
{
    // With no target the sections are hidden and the box keeps a bare height of 40 px.
    EXPECT_FALSE (section->getInserts().isVisible());
    EXPECT_EQ (section->getPreferredHeight(), 40);
    EXPECT_EQ (section->getHeaderAccessory().getText(), "No tracks");

    selection.setSelection ({a->getId()});
    EXPECT_EQ (layoutChanges, 1);
    EXPECT_TRUE (section->getInserts().isVisible() && section->getSends().isVisible()
                 && section->getVolumeAndPan().isVisible() && section->getClipVersion().isVisible());
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A");
    // Inserts and sends stand side by side, so the taller of the two sets the height of their row.
    const int row = std::max (section->getInserts().getPreferredHeight(), section->getSends().getPreferredHeight());
    // The 346 is made of an 8 px gap, 220 for volume and pan, another 8 px gap and 70 for the clip
    // version, which is 306, plus the 40 px of the empty box.
    EXPECT_EQ (section->getPreferredHeight(), row + 346);

    selection.setSelection ({a->getId(), b->getId()});
    EXPECT_EQ (layoutChanges, 1) << "still visible: nothing to relay out";
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A, B");

    selection.setSelection ({});
    EXPECT_EQ (layoutChanges, 2);
    EXPECT_EQ (section->getPreferredHeight(), 40);
}

TEST_F (InspectorSectionTest, TheLockFreezesTheTargetsAndShowsInTheAccentTint)
{
    // Pressing the lock without a target must leave the scope unlocked, otherwise the inspector
    // would be held on nothing and ignore the selection made next.
    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_FALSE (section->getTargetTrackController().getScope().isLocked) << "nothing to lock";

    selection.setSelection ({a->getId()});
    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_TRUE (section->getHeaderAccessory().getLockButton().isActive());
    // The locked header stays on A while the selection moves to B. Releasing the lock below goes
    // straight to B, with no new selection needed.
    selection.setSelection ({b->getId()});
    EXPECT_EQ (section->getHeaderAccessory().getText(), "A");

    section->getHeaderAccessory().getLockButton().onClick();
    EXPECT_FALSE (section->getHeaderAccessory().getLockButton().isActive());
    EXPECT_EQ (section->getHeaderAccessory().getText(), "B");
}

TEST_F (InspectorSectionTest, ALockedTargetThatIsDeletedLeavesTheInspectorAtOnce)
{
    selection.setSelection ({a->getId(), b->getId()});
    // Locked before the selection moves to C, so that A and B are held by the lock alone and a
    // deletion can be told apart from a selection change.
    section->toggleTargetLock();
    selection.setSelection ({c->getId()});
    ASSERT_EQ (section->getHeaderAccessory().getText(), "A, B");
    const auto& controller = section->getTargetTrackController();

    // No selection change follows: the deletion alone takes the track out.
    deleteTrack (b);
    // The deletion reaches the inspector through the message loop, so the test pumps until the
    // header changes, for at most two seconds, and prints the header it found if that fails.
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return section->getHeaderAccessory().getText() == "A"; },
                                          std::chrono::seconds (2)))
        << section->getHeaderAccessory().getText();
    EXPECT_EQ (controller.getTargetTrackIds(), idsOf ({a}));
    EXPECT_TRUE (controller.getScope().isLocked);
    // The inserts keep their own list of attached tracks, which has to shrink along with the
    // scope. Otherwise a plug-in could still be sent to the deleted track.
    EXPECT_EQ (section->getInserts().getController().getAttachedTrackIds(), idsOf ({a}));

    // Counted from here, because only the loss of the last target changes which sections are
    // visible and so needs a new layout.
    const int changesBefore = layoutChanges;
    deleteTrack (a);
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return section->getHeaderAccessory().getText() == "No tracks"; },
                                          std::chrono::seconds (2)))
        << section->getHeaderAccessory().getText();
    EXPECT_TRUE (section->getHeaderAccessory().getLockButton().isActive()) << "still locked, on nothing";
    EXPECT_FALSE (section->getInserts().isVisible());
    EXPECT_EQ (section->getPreferredHeight(), 40);
    EXPECT_EQ (layoutChanges, changesBefore + 1) << "the owner relays out";
    EXPECT_TRUE (section->getInserts().getController().getAttachedTrackIds().empty());

    // Another change of the model is no selection change: the lock stays, on nothing.
    RenameTracksAction::run (edit, {{c->getId(), "Effects"}});
    // The rename has nothing to change in the header, so there is no state to wait for. Running
    // the posted messages once gives a wrong release of the lock the chance to show.
    test::runPostedMessages();
    EXPECT_TRUE (controller.getScope().isLocked);
    EXPECT_EQ (section->getHeaderAccessory().getText(), "No tracks");
}

TEST_F (InspectorSectionTest, HeaderAccessoryIsRightAlignedByWidth)
{
    struct Case
    {
        int width, accessoryX, accessoryWidth;
    };
    // In each case the accessory ends 8 px before the right edge: 88 + 124 = 212 of 220, 112 + 180
    // = 292 of 300 and 8 + 104 = 112 of 120.
    for (const auto& c : {Case {220, 88, 124}, Case {300, 112, 180}, Case {120, 8, 104}})
    {
        section->setSize (c.width, 700);
        EXPECT_EQ (section->getHeaderAccessory().getBounds(), juce::Rectangle<int> (c.accessoryX, 4, c.accessoryWidth, 24))
            << c.width;
    }

    // The last case left the section 120 px wide, and the numbers below need the accessory at 180.
    section->setSize (300, 700);
    auto& accessory = section->getHeaderAccessory();
    // These bounds are relative to the accessory. The button starts at 163 and the text ends at
    // 162, which leaves 1 px between them.
    EXPECT_EQ (accessory.getLockButton().getBounds(), juce::Rectangle<int> (180 - 17, 4, 16, 16));
    EXPECT_EQ (accessory.getTextBounds(), juce::Rectangle<int> (0, 4, 180 - 18, 16));
}

TEST_F (InspectorSectionTest, ABoxThreeHundredWideSplitsInsertsAndSendsEvenly)
{
    selection.setSelection ({a->getId()});
    const auto c = section->getContainerBounds();
    // The container is the box less 8 px. Taking the 4 px gap from 292 leaves 288, so each half is
    // 144 px wide.
    ASSERT_EQ (c.getWidth(), 292);
    const auto inserts = section->getInserts().getBounds();
    const auto sends = section->getSends().getBounds();
    EXPECT_EQ (inserts.getWidth(), 144);
    EXPECT_EQ (sends.getX() - inserts.getRight(), 4);
    EXPECT_EQ (sends.getWidth(), 144);

    // Both halves share the row's height, so either one can be used to place the sections stacked
    // below it.
    const int row = inserts.getHeight();
    EXPECT_EQ (section->getVolumeAndPan().getBounds(), juce::Rectangle<int> (c.getX(), c.getY() + row + 8, 292, 220));
    EXPECT_EQ (section->getClipVersion().getBounds(), juce::Rectangle<int> (c.getX(), c.getY() + row + 236, 292, 70));
}

TEST_F (InspectorSectionTest, APluginPickedGoesToEveryTargetAndGrowsTheBox)
{
    selection.setSelection ({a->getId(), b->getId()});
    // Heights and layout changes are compared with their values after the selection, since
    // selecting the tracks has already caused one layout change.
    const int before = section->getPreferredHeight();
    const int changesBefore = layoutChanges;

    addThroughThePicker();
    EXPECT_EQ (a->getPlugins().size(), 1);
    EXPECT_EQ (b->getPlugins().size(), 1);
    // Two tracks get the plug-in, yet the graph is rebuilt once for the whole pick and not once
    // for each track.
    EXPECT_EQ (graph.rebuilds, 1);
    EXPECT_EQ (section->getInserts().getList().getRows().size(), 1u);
    // Neither track has a send, so the inserts set the height of the shared row and the 44 px of
    // the new insert reach the box in full.
    EXPECT_EQ (section->getPreferredHeight(), before + 44);
    EXPECT_EQ (layoutChanges, changesBefore + 1);

    // A click opens the insert of both targets in the editor window; a second closes it.
    auto& row = section->getInserts().getList().getRowComponent (0);
    // The lambda refers to this row component and serves for the first click only. Opening the
    // window rebuilds the rows, so the second click has to fetch its component again.
    auto click = [&row]
    {
        row.mouseDown (guitest::mouseEvent (row, {10.0f, 10.0f}, guitest::left));
        row.mouseUp (guitest::mouseEvent (row, {10.0f, 10.0f}, guitest::left));
    };
    click();
    ASSERT_TRUE (windows.getShownSession().has_value());
    // One session holds both inserts, one member for each target.
    EXPECT_EQ (windows.getShownSession()->members.size(), 2u);
    EXPECT_TRUE (section->getInserts().getList().getRows()[0].isOpen);
    auto& reopened = section->getInserts().getList().getRowComponent (0); // the rows were rebuilt
    reopened.mouseDown (guitest::mouseEvent (reopened, {10.0f, 10.0f}, guitest::left));
    reopened.mouseUp (guitest::mouseEvent (reopened, {10.0f, 10.0f}, guitest::left));
    EXPECT_FALSE (windows.getShownSession().has_value());
}

// "+" opens the picker for the targets' widest format: a plug-in the scan found mono is
// marked for a Mono and a Stereo target together, not for the Mono target alone.
TEST_F (InspectorSectionTest, ThePickerMarksPlugInsNarrowerThanTheWidestTarget)
{
    const PluginCatalog scanned (PluginFileFormat::VST3,
                                 {chaintest::entry ("Comp", "Zam"), chaintest::entry ("CompX2", "Zam")},
                                 {{1, 1}, {2, 2}});
    // Replaces the section from SetUp, because the catalogue is handed over at construction. The
    // new section has no layout callback, so layoutChanges means nothing in this test.
    section = std::make_unique<InspectorSection> (edit, graph, windows, host, selection, gestures, &scanned);
    section->setBounds (0, 0, 300, 700);
    a->setFormat (ChannelsFormat::Mono);

    // Opens the picker, reads its entries and closes it again, so each call starts from a fresh
    // one. If the host shows nothing or another kind of modal, the list stays empty and the
    // comparison fails without a crash.
    const auto pickerLabels = [this]
    {
        auto& list = section->getInserts().getList();
        list.onAddPluginRequested (list.getAddButton().getScreenBounds());
        std::vector<juce::String> labels;
        if (auto* picker = dynamic_cast<PluginPickerModal*> (host.shown.get()))
            for (int i = 0; i < picker->getPluginList().comboBox.getNumItems(); ++i)
                labels.push_back (picker->getPluginList().comboBox.getItemText (i));
        host.shown.reset();
        return labels;
    };

    // B is still stereo, so the pair's widest format is Stereo and the mono plug-in is marked.
    // With A alone below, the widest format is Mono and the mark goes.
    selection.setSelection ({a->getId(), b->getId()});
    EXPECT_EQ (pickerLabels(), (std::vector<juce::String> {"Comp (mono; track is Stereo)", "CompX2"}));
    selection.setSelection ({a->getId()});
    EXPECT_EQ (pickerLabels(), (std::vector<juce::String> {"Comp", "CompX2"}));
    // The section was given the address of the catalogue local to this test, which is gone by the
    // time TearDown runs, so the section has to end first.
    section.reset();
}

//==============================================================================
// The targets' model changes under the inspector while the selection stays: the header and
// the sections follow on the next pass of the message loop, without a reselection.

TEST_F (InspectorSectionTest, TheHeaderFollowsARenameOfATarget)
{
    selection.setSelection ({a->getId(), b->getId()});
    // The selection is not touched after this, so a new header text can come only from the change
    // in the model. The names keep the order of the targets.
    RenameTracksAction::run (edit, {{a->getId(), "Dialogue"}});
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return section->getHeaderAccessory().getText() == "Dialogue, B"; },
                                          std::chrono::seconds (2)))
        << section->getHeaderAccessory().getText();
}

TEST_F (InspectorSectionTest, ASendMadeOrDeletedWhileATargetIsShownShowsOrGoesAtOnce)
{
    selection.setSelection ({a->getId()});
    // Starting from no sends makes the wait below meaningful, since otherwise its condition could
    // hold before the family is made.
    ASSERT_EQ (section->getSends().getNumKnobs(), 0);
    EXPECT_EQ (section->getPreferredHeight(), 84 + 346) << "the inserts' add button sets the row";
    const int changesBefore = layoutChanges;

    // "+ add send": a family, its bus track in DIR and a send to it from every track there.
    ASSERT_TRUE (edit.getAuxBuses().createFamily ("Room"));
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return section->getSends().getNumKnobs() == 1; },
                                          std::chrono::seconds (2)))
        << "the send shows without reselecting the track";
    EXPECT_EQ (section->getSends().getKnob (0).label, "Room DIR");
    // The sends now need 120 px against the 84 of the inserts, so they take over as the taller
    // half and the box grows from 430 to 466.
    EXPECT_EQ (section->getPreferredHeight(), 120 + 346) << "one row of sends";
    EXPECT_EQ (layoutChanges, changesBefore + 1) << "the owner relays out";

    const auto bus = edit.getAuxBuses().getConcreteTracksForFamily (edit.getAuxBuses().getFamilies()[0].id);
    // Guards the index below, and fixes that one family makes one bus track here.
    ASSERT_EQ (bus.size(), 1u);
    deleteTrack (std::shared_ptr<Track> (bus[0]));
    EXPECT_TRUE (test::pumpMessagesUntil ([this] { return section->getSends().getNumKnobs() == 0; },
                                          std::chrono::seconds (2)))
        << "the send to a deleted bus goes";
    EXPECT_EQ (section->getPreferredHeight(), 84 + 346);
}

// A target that takes a file of other channels shows the controls of its new format without
// being selected again: a stereo track has a width, a mono one has none.
TEST_F (InspectorSectionTest, ATargetWhoseFormatChangesShowsOrLosesItsWidthAtOnce)
{
    // Added without the fixture's stereo helper, which would set the format and register a width
    // before the test begins.
    const auto track = edittest::addTrack (edit, TrackType::Audio, "M", edittest::groupFolder (edit));
    ASSERT_EQ (track->getFormat(), ChannelsFormat::Mono);
    selection.setSelection ({track->getId()});
    auto& volumeAndPan = section->getVolumeAndPan();
    EXPECT_TRUE (volumeAndPan.getPanKnob().isVisible());
    EXPECT_FALSE (volumeAndPan.getWidthKnob().isVisible()) << "a mono track has no width";

    // The track starts as Mono, so going to Stereo and then back makes each pass a real change and
    // tests both directions.
    for (const auto format : {ChannelsFormat::Stereo, ChannelsFormat::Mono})
    {
        SCOPED_TRACE (ChannelsFormatToToken (format));
        const bool stereo = format == ChannelsFormat::Stereo;
        track->setFormat (format); // as when a file of that format is laid on it
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return volumeAndPan.getWidthKnob().isVisible() == stereo; },
                                              std::chrono::seconds (2)))
            << (stereo ? "the width shows" : "the width goes") << " without reopening the project";
        EXPECT_TRUE (volumeAndPan.getPanKnob().isVisible());
        if (stereo)
            EXPECT_EQ (volumeAndPan.getWidthKnob().knob.getValue(), 1.0f) << "its value, 100";
    }
}

namespace
{
/** The horizontal extent of the light (text) pixels inside the area; empty without any. */
juce::Range<int> inkColumns (const juce::Image& image, juce::Rectangle<int> area)
{
    // Minus one means that no light pixel has been found yet, as 0 is a valid column.
    int first = -1, last = -1;
    // Clipped to the image, so an area that reaches past its edge reads no pixels outside it.
    area = area.getIntersection (image.getBounds());
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
            {
                if (first < 0)
                    first = x;
                last = x;
                // One light pixel is enough for a column to count, so the rest of the column is
                // not read.
                break;
            }
    // The end is exclusive: light columns 3 to 7 give the range 3 to 8, with a length of 5.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

/** What the drawing calls leave on a transparent image of the size at the scale. */
juce::Image drawnAtScale (int width, int height, float scale, const std::function<void (juce::Graphics&)>& draw)
{
    // The size is in device pixels, so 300 x 16 at scale 2 makes an image of 600 x 32. It starts
    // cleared, so only what is drawn can count as ink.
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    juce::Graphics g (image);
    // Lets the drawing code use the same unscaled coordinates at each scale.
    g.addTransform (juce::AffineTransform::scale (scale));
    draw (g);
    return image;
}
} // namespace

// The side panel's width at 1440 x 900: the inspector is 232 px wide and "Sends" 110. A send
// to "Room DIR" shows its name whole and its level with its unit, as the faders show theirs;
// "Clip version" offers a version only while a clip of a target is selected.
TEST_F (InspectorSectionTest, ASendShowsItsWholeNameAndItsLevelInDbAndClipVersionWaitsForAClipAt1xAnd2x)
{
    ASSERT_TRUE (edit.getAuxBuses().createFamily ("Room"));
    const auto bus = edit.getAuxBuses().getConcreteTracksForFamily (edit.getAuxBuses().getFamilies()[0].id);
    ASSERT_EQ (bus.size(), 1u);
    // Possible without the fixture's addSend, because making the family has already given A its
    // send and registered the level.
    setPlain (a, NativeParameterKeys::sendVolume (bus[0]->getId()), 0.43f);
    section->setBounds (0, 0, 232, 700);
    selection.setSelection ({a->getId()});
    // The preferred height depends on the width and on the target's sends, so it is asked for only
    // after both are set.
    section->setSize (232, section->getPreferredHeight());

    auto& sends = section->getSends();
    // The container is 232 - 8 = 224 px wide, and (224 - 4) / 2 = 110 for each half.
    ASSERT_EQ (sends.getWidth(), 110);
    ASSERT_EQ (sends.getNumKnobs(), 1);
    auto& cell = sends.getKnob (0);
    auto& knob = cell.knob;
    // The level must have reached the knob before painting, or the image would show an older
    // value.
    ASSERT_TRUE (test::pumpMessagesUntil ([&knob] { return std::abs (knob.getValue() - 0.43f) < 1.0e-4f; },
                                          std::chrono::seconds (2)));
    EXPECT_EQ (knob.getWidth(), SendsComponent::knobCellWidth) << "the knob has its whole cell";

    auto& clipVersion = section->getClipVersion();
    // Each component's bounds are relative to its parent. Adding the parents' positions brings
    // them into the coordinates of the section, which is what the image shows.
    const auto listArea = clipVersion.getList().getBounds() + clipVersion.getPosition();
    const auto knobTopLeft = knob.getBounds().getPosition() + cell.getPosition() + sends.getPosition();
    // The name is drawn in the lowest 16 px of the cell, so only that strip is searched for its
    // ink.
    const auto strip = juce::Rectangle<int> (cell.getX(), cell.getBottom() - 16, cell.getWidth(), 16) + sends.getPosition();

    for (const float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE (scale);
        // Scaled outwards to whole pixels, so no edge column is lost. At scale 2 the area 10, 20,
        // 45, 14 becomes 20, 40, 90, 28.
        const auto scaled = [scale] (juce::Rectangle<int> r) { return (r.toFloat() * scale).getSmallestIntegerContainer(); };
        // A reference drawing of the label in 300 px, far more than the name needs, so its ink has
        // the full width at this scale.
        const auto label = drawnAtScale (300, 16, scale, [] (juce::Graphics& g)
                                         { inspector::drawControlLabel (g, {0, 0, 300, 16}, "Room DIR", false, 292); });
        // A reference drawing of the level with the renderer called directly, in a box of the same
        // 45 x 14 px that is cut from the painted knob below.
        const auto level = drawnAtScale (45, 14, scale, [] (juce::Graphics& g)
                                         {
                                             g.setColour (juce::Colour (0xffe0dde3));
                                             g.setFont (Fonts::p (13.0f, Fonts::regular));
                                             ui::text_renderer::drawValueWithFixedCenteredUnit (g, "0.43", "dB", {0, 0, 45, 14}, 2.0f);
                                         });

        auto image = guitest::paintIntoImageAtScale (*section, scale, juce::Colour (0xff0d0b0e));
        ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (scale == 1.0f ? "inspector.png" : "inspector@2x.png")));

        // The name as wide as where nothing limits it: neither narrowed nor cut to "Roo...".
        const auto name = inkColumns (image, scaled (strip));
        const auto wholeName = inkColumns (label, label.getBounds());
        // The tolerance is one unscaled pixel, which is 1 device pixel at 1x and 2 at 2x. It
        // allows for antialiasing at the edges, while a shortened name would miss by more.
        EXPECT_NEAR (name.getLength(), wholeName.getLength(), scale) << "the send's name is cut or narrowed";

        // The level: "0.43" and then "dB", where the fixed-unit renderer puts them.
        const auto value = inkColumns (image, scaled ({knobTopLeft.x, knobTopLeft.y, 45, 14}));
        // The reference was drawn from x = 0, so it is moved by the knob's left edge in device
        // pixels before the two are compared.
        const auto expected = inkColumns (level, level.getBounds()) + juce::roundToInt ((float) knobTopLeft.x * scale);
        EXPECT_NEAR (value.getStart(), expected.getStart(), scale);
        EXPECT_NEAR (value.getEnd(), expected.getEnd(), scale) << "no unit after the level";

        EXPECT_TRUE (inkColumns (image, scaled (listArea)).isEmpty()) << "a version shown with no clip selected";
    }

    // A clip of another track: still nothing; a clip of the target: its version.
    edit.getEditState().addSelectedClip ({"clip-of-b", b->getId()});
    // Nothing is expected to change, so there is no condition to wait for. The posted messages are
    // run once, so that a wrong reaction to B's clip would show.
    test::runPostedMessages();
    EXPECT_FALSE (clipVersion.isClipSelected());
    edit.getEditState().addSelectedClip ({"clip-of-a", a->getId()});
    ASSERT_TRUE (test::pumpMessagesUntil ([&clipVersion] { return clipVersion.isClipSelected(); }, std::chrono::seconds (30)));
    for (const float scale : {1.0f, 2.0f})
    {
        auto image = guitest::paintIntoImageAtScale (*section, scale, juce::Colour (0xff0d0b0e));
        ASSERT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile (
                                                   scale == 1.0f ? "inspector-clip-selected.png" : "inspector-clip-selected@2x.png")));
        // Checks only that there is ink in the list, not which text it is. The same area was empty
        // in the loop above, so the ink comes from selecting the clip.
        EXPECT_FALSE (inkColumns (image, (listArea.toFloat() * scale).getSmallestIntegerContainer()).isEmpty())
            << "\"Current Version Name\" with a clip selected, at " << scale;
    }
    edit.getEditState().clearSelectedClips();
    EXPECT_TRUE (test::pumpMessagesUntil ([&clipVersion] { return ! clipVersion.isClipSelected(); }, std::chrono::seconds (30)));
}

//==============================================================================
TEST (ReverbComponent, TheSendButtonAppearsWithTheFirstSendAndTheRowsFollowTheWidth)
{
    // Needs no edit or message loop: the component lays itself out as soon as its size changes.
    ReverbComponent reverb (nullptr);
    reverb.setBounds (0, 0, 200, 120);
    EXPECT_FALSE (reverb.getSendButton().isVisible());
    EXPECT_EQ (reverb.getAddButton().getLabel(), "+");

    reverb.addSend ("Hall");
    reverb.addSend ("Plate");
    EXPECT_TRUE (reverb.getSendButton().isVisible());
    // With two sends the button is named after the first one added.
    EXPECT_EQ (reverb.getSendButton().getLabel(), "Hall");

    // Container (4, 24, 192, 92): rows of 32 with an 8 px gap; an 81 px column, 18 for "A:".
    EXPECT_EQ (reverb.getSendButton().getBounds(), juce::Rectangle<int> (28, 28, 61, 32));
    // The second row starts one row and one gap below the first: 28 + 32 + 8 = 68.
    EXPECT_EQ (reverb.getAddButton().getBounds(), juce::Rectangle<int> (28, 68, 61, 32));
    // The fader begins where the buttons end, at 28 + 61 = 89, and fills the rest of the container
    // up to 4 + 192 = 196.
    EXPECT_EQ (reverb.getFader().getBounds(), juce::Rectangle<int> (89, 4, 107, 112));

    struct Case
    {
        int width, buttonX, buttonWidth, faderWidth;
    };
    // Too narrow for all parts: at 60 px the fader is down to zero while a 24 px button remains,
    // and at 10 px the button is empty too and sits on the right edge. Widths stop at zero and do
    // not turn negative.
    for (const auto& c : {Case {60, 28, 24, 0}, Case {10, 10, 0, 0}})
    {
        reverb.setSize (c.width, 120);
        EXPECT_EQ (reverb.getAddButton().getX(), c.buttonX) << c.width;
        EXPECT_EQ (reverb.getAddButton().getWidth(), c.buttonWidth) << c.width;
        EXPECT_EQ (reverb.getFader().getWidth(), c.faderWidth) << c.width;
    }
}
} // namespace inspectorsectiontest
