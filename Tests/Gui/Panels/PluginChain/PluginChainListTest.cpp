/*
 * Exercises the chain widget by calling the mouse handlers of its rows and button directly and by
 * reading bounds, tooltips and painted pixels. A helper builds plain row data, and a wired list
 * sets the callbacks first, then the rows, then a size, and logs what the owner would be asked
 * for. That order matters because rows take the callbacks in force when they are built. The last
 * test instead puts the list in a real window, moves the pointer with xdotool and captures the
 * screen, so it needs an X display.
 */
#include "Gui/Panels/PluginChain/PluginChainList.h"

#include "Gui/GuiTestSupport.h"
#include "Gui/ScreenCapture_linux.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// The chain widget alone: its height, its layout and which clicks reach its owner.

namespace pluginchainlisttest
{
using Row = PluginChainList::RowPresentation;

// A removable row with no reason and not marked open; tests set those fields themselves where they
// need them.
Row row (const juce::String& id, bool canOpen)
{
    Row r;
    r.rowId = id;
    r.name = "Name " + id;
    r.detail = "Maker";
    r.canOpen = canOpen;
    r.canRemove = true;
    return r;
}

// What the list asked of its owner, in order of arrival. The rectangles are in screen coordinates,
// as the tests compare them with global bounds.
struct Requests
{
    std::vector<juce::String> opened;
    std::vector<std::pair<juce::String, juce::Rectangle<int>>> menus;
    std::vector<juce::Rectangle<int>> adds;
};

/** A list at (0, 0), 200 wide and as high as it asks, wired to the request log. */
struct WiredList
{
    // Callbacks come before setRows, or the rows would be built without them. The height is asked
    // for last, since it depends on both the rows and the add button. The callbacks hold this, so
    // the object must stay where it was built.
    explicit WiredList (std::vector<Row> rows, bool showAdd = true)
    {
        list.onOpenPluginRequested = [this] (const juce::String& id) { requests.opened.push_back (id); };
        list.onRowMenuRequested = [this] (const juce::String& id, const juce::Rectangle<int>& r)
        { requests.menus.emplace_back (id, r); };
        list.onAddPluginRequested = [this] (const juce::Rectangle<int>& r) { requests.adds.push_back (r); };
        list.setShowAddButton (showAdd);
        list.setRows (std::move (rows));
        list.setBounds (0, 0, 200, list.getPreferredHeight());
    }

    // Presses at downAt, or at the release point if none is given, and releases at the other. The
    // release event also carries the press position, which lets the target tell a drag from a
    // click.
    void click (juce::Component& target, juce::Point<float> at, juce::ModifierKeys mods,
                std::optional<juce::Point<float>> downAt = {})
    {
        target.mouseDown (guitest::mouseEvent (target, downAt.value_or (at), mods));
        target.mouseUp (guitest::mouseEvent (target, at, mods, downAt.value_or (at)));
    }

    PluginChainList list;
    Requests requests;
};

TEST (PluginChainList, PreferredHeightCountsRowsAndTheAddButtonAndLaysThemOut)
{
    struct Case
    {
        int rows;
        bool showAdd;
        int height;
    };
    // Each item is 36 high and starts 44 after the one before, so n items need n * 44 - 8. Three
    // rows and the button make 4 * 44 - 8 = 168, three rows alone 124. An empty list without the
    // button still asks for 36, the room for its box.
    for (const auto& c : {Case {0, true, 36}, Case {0, false, 36}, Case {3, true, 168}, Case {3, false, 124}})
    {
        std::vector<Row> rows;
        for (int i = 0; i < c.rows; ++i)
            rows.push_back (row (juce::String (i), true));
        WiredList wired (rows, c.showAdd);
        EXPECT_EQ (wired.list.getPreferredHeight(), c.height) << c.rows << " rows, add " << c.showAdd;
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ (wired.list.getRowComponent (i).getBounds(), juce::Rectangle<int> (0, i * 44, 200, 36));
        // A hidden button gets empty bounds, so it takes up no space below the rows.
        EXPECT_EQ (wired.list.getAddButton().getBounds(),
                   c.showAdd ? juce::Rectangle<int> (0, c.rows * 44, 200, 36) : juce::Rectangle<int>());
    }
}

TEST (PluginChainList, AnEmptyChainWithoutTheButtonShowsTheNoInsertsBox)
{
    WiredList hidden ({}, false);
    // In a list 200 wide and 36 high, (20, 18) lies halfway down the box and (100, 0) on its top
    // edge.
    const auto image = guitest::paintIntoImage (hidden.list);
    EXPECT_TRUE (guitest::pixelNear (image, 20, 18, juce::Colour (0xff252129))) << "the box";
    EXPECT_TRUE (guitest::pixelNear (image, 100, 0, juce::Colour (0xff2a262e), 40)) << "its outline";

    // Both empty lists are 36 high, so only the painted colour tells the button from the box.
    WiredList shown ({}, true);
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (shown.list.getAddButton()), 20, 18,
                                     juce::Colour (0xff332e38), 4))
        << "only the button";
}

TEST (PluginChainList, RightClickAsksForTheMenuEvenOnARowThatCannotOpen)
{
    WiredList wired ({row ("a", false), row ("b", true)});
    auto& closed = wired.list.getRowComponent (0);
    auto& open = wired.list.getRowComponent (1);

    wired.click (closed, {30.0f, 10.0f}, guitest::left);
    EXPECT_TRUE (wired.requests.opened.empty()) << "a left click on a row that cannot open";

    wired.click (closed, {30.0f, 10.0f}, guitest::right);
    ASSERT_EQ (wired.requests.menus.size(), 1u);
    EXPECT_EQ (wired.requests.menus[0].first, "a");
    // The menu is anchored to a 2 by 2 square around the click, not to the row: a click at (30,
    // 10) gives (29, 9, 2, 2) in the row, then turned into screen coordinates.
    EXPECT_EQ (wired.requests.menus[0].second, closed.localAreaToGlobal (juce::Rectangle<int> (29, 9, 2, 2)));

    wired.click (open, {30.0f, 10.0f}, guitest::left);
    // Pressed at (5, 5) and released at (30, 10), about 25 pixels apart, so the log still holds
    // one opening.
    wired.click (open, {30.0f, 10.0f}, guitest::left, juce::Point<float> {5.0f, 5.0f}); // dragged: ignored
    EXPECT_EQ (wired.requests.opened, std::vector<juce::String> {"b"});
}

TEST (PluginChainList, AnUnavailableRowReadsUnavailableWithItsReasonUnderADimmedName)
{
    // The row may still be opened although its plug-in is unavailable; the click at the end of the
    // test relies on this.
    Row unavailable = row ("a", true);
    unavailable.name = "ZamComp";
    unavailable.unavailableReason = "Plug-in does not support this track's channel format: ZamComp (Stereo)";
    Row running = row ("b", true);
    running.name = "ZamCompX2";
    WiredList wired ({unavailable, running});
    wired.list.setSize (240, wired.list.getPreferredHeight());

    // Which of the text colours a band of the row holds (antialiased text reaches its colour
    // in its strokes' cores).
    const auto holds = [] (const juce::Image& image, int top, int bottom, juce::Colour colour, int scale)
    {
        // The band is given in unscaled units: at scale 2, rows 4 to 20 become pixel rows 8 to 39,
        // and columns 8 to 200 become 16 to 399. One matching pixel is enough.
        for (int y = top * scale; y < bottom * scale; ++y)
            for (int x = 8 * scale; x < 200 * scale; ++x)
                if (guitest::pixelNear (image, x, y, colour, 12))
                    return true;
        return false;
    };
    const juce::Colour bright (0xffe0dde3), dim (0xff8e8694), amber (0xffd7a256);
    for (const int scale : {1, 2})
    {
        auto& shownUnavailable = wired.list.getRowComponent (0);
        auto& shownRunning = wired.list.getRowComponent (1);
        const auto a = shownUnavailable.createComponentSnapshot (shownUnavailable.getLocalBounds(), true, (float) scale);
        const auto b = shownRunning.createComponentSnapshot (shownRunning.getLocalBounds(), true, (float) scale);
        // The name line is y 4..20, the second line below it.
        EXPECT_FALSE (holds (a, 4, 20, bright, scale)) << "a dimmed name at " << scale << "x";
        // Needed beside the check above, which would also pass if no name were painted.
        EXPECT_TRUE (holds (a, 4, 20, dim, scale)) << scale << "x";
        EXPECT_TRUE (holds (a, 20, 32, amber, scale)) << "the reason at " << scale << "x";
        EXPECT_TRUE (holds (b, 4, 20, bright, scale)) << scale << "x";
        // The running row is the counterpart: the reason's colour must not show up in an ordinary
        // detail line.
        EXPECT_FALSE (holds (b, 20, 32, amber, scale)) << scale << "x";
    }

    // The row has room for one line of the reason; its tooltip holds the whole of it.
    EXPECT_EQ (wired.list.getRowComponent (0).getTooltip(), "Unavailable: " + unavailable.unavailableReason);
    EXPECT_EQ (wired.list.getRowComponent (1).getTooltip(), "");

    const auto shot = [&wired] (float scale)
    { return wired.list.createComponentSnapshot (wired.list.getLocalBounds(), true, scale); };
    // The pictures are part of the test, which fails if either cannot be written.
    EXPECT_TRUE (guitest::writePng (shot (1.0f), guitest::screenshotFolder().getChildFile ("chain-unavailable.png")));
    EXPECT_TRUE (guitest::writePng (shot (2.0f), guitest::screenshotFolder().getChildFile ("chain-unavailable-2x.png")));

    // A left click still reaches the owner, who shows the reason.
    wired.click (wired.list.getRowComponent (0), {30.0f, 10.0f}, guitest::left);
    EXPECT_EQ (wired.requests.opened, std::vector<juce::String> {"a"});
}

TEST (PluginChainList, PlusCallsOnlyWhileEnabled)
{
    WiredList wired ({row ("a", true)});
    auto& plus = wired.list.getAddButton();
    wired.click (plus, {10.0f, 10.0f}, guitest::left);
    // The wired list never enabled adding, so the button is laid out and shown but the click must
    // not reach the owner.
    EXPECT_TRUE (wired.requests.adds.empty()) << "disabled at construction";

    wired.list.setCanAddPlugin (true);
    wired.click (plus, {10.0f, 10.0f}, guitest::left);
    ASSERT_EQ (wired.requests.adds.size(), 1u);
    // Unlike a row menu's small square, an add request carries the bounds of the whole button,
    // wherever it was clicked.
    EXPECT_EQ (wired.requests.adds[0], plus.getScreenBounds());

    wired.list.setCanAddPlugin (false);
    EXPECT_EQ (plus.getState(), RoundedButton::State::disabled);
    wired.click (plus, {10.0f, 10.0f}, guitest::left);
    // Still the one request from the time the button was enabled.
    EXPECT_EQ (wired.requests.adds.size(), 1u);
}

TEST (PluginChainList, RowsKeepTheCallbacksTheyWereBuiltWithAndHoverOnlyClosedRows)
{
    WiredList wired ({row ("a", true)});
    Row shownRow = row ("b", true);
    shownRow.isOpen = true;
    // These rows are built while the constructor's callbacks are set, so their clicks belong in
    // wired.requests.
    wired.list.setRows ({row ("a", true), shownRow});

    // The owner rewires the list after the rows were built: they keep the callbacks they
    // were built with until the next rows come.
    Requests later;
    wired.list.onOpenPluginRequested = [&later] (const juce::String& id) { later.opened.push_back (id); };
    wired.list.onRowMenuRequested = [&later] (const juce::String& id, const juce::Rectangle<int>& r)
    { later.menus.emplace_back (id, r); };

    auto& closed = wired.list.getRowComponent (0);
    auto& opened = wired.list.getRowComponent (1);
    closed.mouseEnter (guitest::mouseEvent (closed, {5.0f, 5.0f}, guitest::none));
    opened.mouseEnter (guitest::mouseEvent (opened, {5.0f, 5.0f}, guitest::none));
    EXPECT_TRUE (closed.isHovered());
    EXPECT_FALSE (opened.isHovered());
    // Both rows got the same mouseEnter, yet only the closed one paints the hover colour. The
    // point (100, 30) is near the bottom of the 36 high row.
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (closed), 100, 30, juce::Colour (0xff332e38)));
    EXPECT_TRUE (guitest::pixelNear (guitest::paintIntoImage (opened), 100, 30, juce::Colour (0xff1a171c)));

    // Clicking an open row asks to open it again: its owner toggles the editor.
    wired.click (opened, {30.0f, 10.0f}, guitest::left);
    wired.click (closed, {30.0f, 10.0f}, guitest::right);
    EXPECT_EQ (wired.requests.opened, std::vector<juce::String> {"b"});
    ASSERT_EQ (wired.requests.menus.size(), 1u);
    EXPECT_EQ (wired.requests.menus[0].first, "a");
    // Together with the entries in wired.requests, this shows that changing the list's callbacks
    // does not reach rows already built.
    EXPECT_TRUE (later.opened.empty() && later.menus.empty());

    // Building rows again picks up the callbacks now set. The old log must stay at one entry of
    // each kind, so a new row calls the new owner alone.
    wired.list.setRows ({row ("c", true)});
    auto& rebuilt = wired.list.getRowComponent (0);
    wired.click (rebuilt, {30.0f, 10.0f}, guitest::left);
    wired.click (rebuilt, {30.0f, 10.0f}, guitest::right);
    EXPECT_EQ (later.opened, std::vector<juce::String> {"c"});
    ASSERT_EQ (later.menus.size(), 1u);
    EXPECT_EQ (later.menus[0].first, "c");
    EXPECT_EQ (wired.requests.opened.size(), 1u);
    EXPECT_EQ (wired.requests.menus.size(), 1u);
}

//==============================================================================
// The real pointer resting on an unavailable row in a real window: the X server shows a
// tooltip as wide as the whole reason asks, where the row cuts it to its width. Focus and
// pointer are one per display: these run alone. Writes chain-unavailable-tooltip.png.
TEST (PluginChainListWindow, RestingOnAnUnavailableRowShowsItsWholeReason)
{
    Row unavailable = row ("a", true);
    unavailable.name = "ZamComp";
    unavailable.unavailableReason = "Plug-in does not support this track's channel format: ZamComp (Stereo)";
    WiredList wired ({unavailable});
    wired.list.setSize (200, wired.list.getPreferredHeight());

    juce::DocumentWindow window ("chain", juce::Colour (0xff0d0b0e), 0);
    // The window only borrows the list, which wired owns, and takes its size from it.
    window.setContentNonOwned (&wired.list, true);
    window.setUsingNativeTitleBar (true);
    window.setTopLeftPosition (60, 60);
    window.addToDesktop();
    window.setVisible (true);
    window.toFront (true);
    // Both conditions matter: the window must be active for the framework and viewable for the X
    // server before the pointer is moved onto it.
    ASSERT_TRUE (test::pumpMessagesUntil (
        [&] { return window.isActiveWindow() && screencapture::isViewable (window.getWindowHandle()); },
        std::chrono::seconds (20)))
        << "the window never showed";

    // Searches the desktop because the test creates no tooltip window itself. The peer is checked
    // for null before its handle is used, and the X server must report it viewable, since a
    // component can count as visible before its window is on screen.
    const auto shownTooltip = []() -> juce::TooltipWindow*
    {
        for (auto* component : guitest::desktopComponents())
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (component);
                tip != nullptr && tip->isVisible() && tip->getPeer() != nullptr &&
                screencapture::isViewable (tip->getPeer()->getNativeHandle()))
                return tip;
        return nullptr;
    };
    // With none shown beforehand, the one found later must come from the pointer's move.
    ASSERT_EQ (shownTooltip(), nullptr);

    // From outside the window onto the row: a pointer already resting there (an earlier test
    // may leave it so) sends no motion, and the framework would not know what lies under it.
    const auto rowCentre = wired.list.getRowComponent (0).getScreenBounds().getCentre();
    const auto outside = window.getScreenBounds().getBottomRight() + juce::Point<int> (20, 20);
    // With --sync, xdotool waits for the pointer to have moved, so the step outside is done before
    // the step onto the row.
    test::runXdotool ({"mousemove", "--sync", juce::String (outside.x), juce::String (outside.y)});
    test::runXdotool ({"mousemove", "--sync", juce::String (rowCentre.x), juce::String (rowCentre.y)});
    juce::TooltipWindow* tip = nullptr;
    // The condition also stores the tooltip it found, so tip is not null once this assertion has
    // passed.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return (tip = shownTooltip()) != nullptr; }, std::chrono::seconds (20)))
        << "no tooltip";

    const auto whole = "Unavailable: " + unavailable.unavailableReason;
    const auto display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (rowCentre)->userArea;
    // Asks the look and feel how wide a tooltip for the full text would be at this place. An equal
    // width shows that the text was not shortened before it got there.
    EXPECT_EQ (tip->getWidth(), tip->getLookAndFeel().getTooltipBounds (whole, rowCentre, display).getWidth());
    EXPECT_GT (tip->getWidth(), wired.list.getWidth()) << "the reason is wider than the row";

    // One rectangle around the window and the tooltip, with a margin of 4, so the picture shows
    // both.
    const auto area = window.getScreenBounds().getUnion (tip->getScreenBounds()).expanded (4);
    const auto pixels = screencapture::captureScreen (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    // The loop below reads the pixels row by row at y * width + x, so a capture of another size
    // must stop the test here. With a width of 300, the pixel at x 5, y 2 is number 605.
    ASSERT_EQ (pixels.size(), (size_t) area.getWidth() * (size_t) area.getHeight());
    juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour (pixels[(size_t) y * (size_t) area.getWidth() + (size_t) x]));
    EXPECT_TRUE (guitest::writePng (image, guitest::screenshotFolder().getChildFile ("chain-unavailable-tooltip.png")));

    // Takes the pointer off the row so it does not stay resting where a later test may open its
    // window.
    test::runXdotool ({"mousemove", "0", "0"});
    // Detaches the borrowed list while both it and the window still exist.
    window.clearContentComponent();
}
} // namespace pluginchainlisttest
