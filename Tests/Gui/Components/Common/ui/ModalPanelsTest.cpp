/*
 * Tests modal panels at three levels: the base panel's sizing, layout, painting and keys, the
 * layer that hosts one panel at a time, and the message call-out built on the base. A panel states
 * its wishes through virtual getters, and refreshSizeFromContract() turns them into bounds limited
 * by the host height. The layer takes ownership of the panel it is given, sizes, centres and
 * focuses it, and deletes it when it is closed or replaced. Raw pointers and references to a shown
 * panel therefore hold only until then, which sets the order of many steps below.
 */
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/MessageCallOut.h"

#include "Gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace modal_panels_test
{
/** A panel whose contract the test sets, recording its actions. */
struct ContractPanel : ModalPanel
{
    // The default title gives the panel its 32 px title bar, so expected heights are content plus
    // 32 unless a test passes an empty title.
    ContractPanel (int minWidthToUse, int contentHeight, juce::String titleText = "Panel")
        : minWidth (minWidthToUse), preferredHeight (contentHeight), title (std::move (titleText))
    {
    }
    int getMinWidth() const override { return minWidth; }
    int getPreferredContentHeight() const override { return preferredHeight; }
    int getFooterHeight() const override { return footer; }
    bool isResizable() const override { return resizable; }
    juce::String getTitle() const override { return title; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    // Keeps the area handed over by the base class, so that tests can check the layout without any
    // real content.
    void contentResize (juce::Rectangle<int> area) override { lastContent = area; }
    void focusInitialField() override { ++initialFocusCalls; }
    void triggerPrimaryAction() override { actions.add ("primary"); }
    void triggerSecondaryAction() override
    {
        // Records first, then runs the base version, which is what requests the close. Without
        // that call Escape would be logged but would not dismiss the panel.
        actions.add ("secondary");
        ModalPanel::triggerSecondaryAction();
    }

    int minWidth, preferredHeight, footer = 0;
    bool resizable = false;
    juce::String title;
    juce::Rectangle<int> lastContent;
    int initialFocusCalls = 0;
    juce::StringArray actions;
};

juce::KeyPress key (int code, juce::ModifierKeys mods = {}) { return juce::KeyPress (code, mods, 0); }

// JUCE reports two flags, one for the component and one for its children. Only the first tells
// whether the layer itself swallows clicks that miss the panel.
bool interceptsOwnClicks (const juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

//==============================================================================
TEST (ModalPanel, SizeFollowsTheContractAndTheHostHeight)
{
    // The height is content plus title bar, limited to half the host: 668 + 32 = 700 is cut to 500
    // in a host of 1000, while 300 + 32 = 332 fits. The width comes from the minimum width.
    const struct
    {
        int hostHeight, contentHeight;
        const char* title;
        int expectedHeight;
    } cases[] = {
        { 1000, 668, "Panel", 500 }, // wants 700 with its title bar: half the host
        { 1000, 300, "Panel", 332 },
        { 0, 668, "Panel", 700 },    // no host height: no limit
        { 1000, 300, "", 300 },      // untitled: no title bar
    };
    for (const auto& c : cases)
    {
        ContractPanel panel (400, c.contentHeight, c.title);
        panel.refreshSizeFromContract (c.hostHeight);
        EXPECT_EQ (panel.getHeight(), c.expectedHeight) << c.hostHeight << " " << c.contentHeight;
        EXPECT_EQ (panel.getWidth(), 400);
    }

    // A panel the user widened stays wide; its height is reset to the contract.
    ContractPanel panel (400, 300);
    panel.refreshSizeFromContract (1000);
    // Stands in for a user's resize. The refresh keeps 520 because it is above the minimum of 400,
    // but sets the height of 200 back to 332.
    panel.setSize (520, 200);
    panel.refreshSizeFromContract (1000);
    EXPECT_EQ (panel.getBounds().getWidth(), 520);
    EXPECT_EQ (panel.getHeight(), 332);
}

TEST (ModalPanel, AreasAndTheCloseButtonFollowTheTitle)
{
    ContractPanel titled (400, 100);
    // Has to precede setSize(), which lays the panel out at once and so reads the footer height
    // during the call.
    titled.footer = 32;
    titled.setSize (400, 200);
    EXPECT_EQ (titled.getHeaderArea(), juce::Rectangle<int> (0, 0, 400, 32));
    // The content is what remains between title bar and footer, inset by 4 on each side: y is 32 +
    // 4 = 36, and the height is 200 - 32 - 32 - 8 = 128.
    EXPECT_EQ (titled.lastContent, juce::Rectangle<int> (4, 36, 392, 128));
    EXPECT_EQ (titled.getFooterArea(), juce::Rectangle<int> (0, 168, 400, 32));
    EXPECT_TRUE (titled.getCloseButton().isVisible());
    // 20 px square, 8 px from the right edge (400 - 20 - 8 = 372) and centred in the title bar,
    // (32 - 20) / 2 = 6.
    EXPECT_EQ (titled.getCloseButton().getBounds(), juce::Rectangle<int> (372, 6, 20, 20));

    ContractPanel untitled (400, 100, {});
    untitled.setSize (400, 200);
    EXPECT_TRUE (untitled.getHeaderArea().isEmpty());
    EXPECT_EQ (untitled.lastContent.getY(), 4);
    EXPECT_FALSE (untitled.getCloseButton().isVisible());
    EXPECT_TRUE (untitled.getFooterArea().isEmpty());
}

TEST (ModalPanel, PaintsTheBodyAndATitleBarOnlyWhenTitled)
{
    const juce::Colour body (0xff0d0b0e), header (0xff1a171c), line (0xff2a262e);
    ContractPanel titled (400, 100);
    titled.setSize (400, 200);
    // White appears nowhere in the palette colours checked here, so a pixel that stays white was
    // not painted by the panel.
    auto image = guitest::paintIntoImage (titled, juce::Colours::white);
    EXPECT_TRUE (guitest::pixelNear (image, 200, 15, header));
    EXPECT_TRUE (guitest::pixelNear (image, 200, 31, line, 40));
    EXPECT_TRUE (guitest::pixelNear (image, 200, 100, body));
    EXPECT_TRUE (guitest::pixelNear (image, 0, 0, juce::Colours::white)) << "rounded corners";

    // Probes the same places as above: row 15 would be title bar and (380, 16) would lie within
    // the close button at x 372 to 391, yet both show the plain body.
    ContractPanel untitled (400, 100, {});
    untitled.setSize (400, 200);
    image = guitest::paintIntoImage (untitled, juce::Colours::white);
    EXPECT_TRUE (guitest::pixelNear (image, 200, 15, body));
    EXPECT_TRUE (guitest::pixelNear (image, 380, 16, body)) << "no close button";
}

TEST (ModalPanel, TitleLineAndFooterLineCoverOneRowAtFullColour)
{
    const juce::Colour header (0xff1a171c), line (0xff2a262e);
    ContractPanel titled (400, 100);
    titled.setSize (400, 200);
    const auto image = guitest::paintIntoImage (titled, juce::Colours::white);
    // Row 31 is the last of the title bar. Checking the rows on both sides shows that the line is
    // one row at full strength, not blended over two.
    EXPECT_TRUE (guitest::pixelNear (image, 200, 30, header));
    EXPECT_TRUE (guitest::pixelNear (image, 200, 31, line));
    EXPECT_TRUE (guitest::pixelNear (image, 200, 32, juce::Colour (0xff0d0b0e)));

    LocalModalLayer layer;
    layer.setBounds (0, 0, 1200, 800);
    MessageCallOut::Config config;
    config.title = "Note";
    config.message = "Saved.";
    // The layer gives the call-out its size, so the footer position can be read only after this
    // call.
    layer.showModalPanel (std::make_unique<MessageCallOut> (std::move (config)));
    auto& callOut = *layer.getActivePanel();
    const int footerTop = static_cast<ModalPanel&> (callOut).getFooterArea().getY();
    const auto callOutImage = guitest::paintIntoImage (callOut, juce::Colours::white);
    // x 200 lies left of the footer buttons, so the three rows show the line and its background
    // alone.
    EXPECT_TRUE (guitest::pixelNear (callOutImage, 200, footerTop, line)) << "footer line";
    EXPECT_FALSE (guitest::pixelNear (callOutImage, 200, footerTop - 1, line, 6));
    EXPECT_FALSE (guitest::pixelNear (callOutImage, 200, footerTop + 1, line, 6));
}

TEST (ModalPanel, RevealsAComponentOfItsViewport)
{
    ContractPanel panel (400, 100);
    juce::Viewport viewport;
    juce::Component content, row;
    // 500 px of content in a 100 px high viewport, so the view position can range from 0 to 400.
    content.setSize (200, 500);
    content.addAndMakeVisible (row);
    // The false leaves ownership with the test; the content is a local and must not be deleted by
    // the viewport.
    viewport.setViewedComponent (&content, false);
    // Hidden scroll bars take no room, which keeps the visible height at the full 100 the expected
    // positions rely on.
    viewport.setScrollBarsShown (false, false);
    viewport.setBounds (0, 0, 200, 100);

    using Mode = ModalPanel::ViewportRevealMode;
    // Rows are 20 px high. A row at 300 ends at 320, so the smallest scroll that shows it whole is
    // 320 - 100 = 220. A row at 480 cannot reach the top, as the view stops at 500 - 100 = 400.
    const struct
    {
        int viewY, rowY;
        Mode mode;
        int expectedViewY;
    } cases[] = {
        { 0, 300, Mode::minimal, 220 },  // below: scrolled just enough
        { 200, 10, Mode::minimal, 10 },  // above: its top at the top
        { 200, 230, Mode::minimal, 200 }, // visible: left alone
        { 200, 230, Mode::toTop, 230 },
        { 0, 480, Mode::toTop, 400 },     // clamped to the content
    };
    for (const auto& c : cases)
    {
        // Each case sets its own start position, because the minimal mode depends on where the
        // view already is.
        viewport.setViewPosition (0, c.viewY);
        row.setBounds (0, c.rowY, 200, 20);
        panel.ensureComponentVisibleInViewport (viewport, row, c.mode);
        EXPECT_EQ (viewport.getViewPositionY(), c.expectedViewY) << c.viewY << " " << c.rowY << " " << (int) c.mode;
    }
}

TEST (ModalPanel, ReturnAndEscapeWhateverTheModifiers)
{
    ContractPanel panel (400, 100);
    int closeRequests = 0;
    panel.setOnCloseRequested ([&] { ++closeRequests; });
    for (const auto mods : { juce::ModifierKeys(), juce::ModifierKeys (juce::ModifierKeys::shiftModifier),
                             juce::ModifierKeys (juce::ModifierKeys::commandModifier) })
    {
        EXPECT_TRUE (panel.keyPressed (key (juce::KeyPress::returnKey, mods)));
        EXPECT_TRUE (panel.keyPressed (key (juce::KeyPress::escapeKey, mods)));
    }
    // An unhandled key returns false, so JUCE can offer it to other components.
    EXPECT_FALSE (panel.keyPressed (key ('a')));
    EXPECT_EQ (panel.actions, juce::StringArray ({ "primary", "secondary", "primary", "secondary", "primary", "secondary" }));
    // Three Escapes give three requests. Return adds none here, since the test panel's primary
    // action only records itself.
    EXPECT_EQ (closeRequests, 3) << "Escape closes by default";
}

TEST (ModalPanel, ResizeCornerFollowsTheContractAndKeepsTheMinimum)
{
    ContractPanel panel (400, 100);
    panel.resizable = true;
    // The refresh creates or removes the corner to match isResizable(), so changing the flag takes
    // effect at the next refresh and not before.
    panel.refreshSizeFromContract (1000);
    ASSERT_NE (panel.getResizeCorner(), nullptr);
    // A 16 px square in the bottom right corner of a 400 by 132 panel: 400 - 16 = 384 and 132 - 16
    // = 116. The minimum height is likewise 100 + 32.
    EXPECT_EQ (panel.getResizeCorner()->getBounds(), juce::Rectangle<int> (384, 116, 16, 16));
    EXPECT_EQ (panel.getConstrainer().getMinimumWidth(), 400);
    EXPECT_EQ (panel.getConstrainer().getMinimumHeight(), 132);

    panel.resizable = false;
    panel.refreshSizeFromContract (1000);
    EXPECT_EQ (panel.getResizeCorner(), nullptr);
}

TEST (ModalPanel, TheResizeCornerIsDrawnInThePalette)
{
    ContractPanel panel (400, 100);
    panel.resizable = true;
    panel.refreshSizeFromContract (1000);
    // Black behind the panel keeps the upper limit on green meaningful: a light background showing
    // through at a corner would exceed it.
    const auto image = guitest::paintIntoImage (panel, juce::Colours::black);
    int grip = 0;
    // Covers the 16 by 16 corner area. At least 6 pixels have to be close to the palette grey, and
    // no pixel may have more green than it, which would reveal another, lighter drawing.
    for (int y = 116; y < 132; ++y)
        for (int x = 384; x < 400; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            grip += guitest::pixelNear (image, x, y, juce::Colour (0xff8e8694), 24) ? 1 : 0;
            EXPECT_LE (pixel.getGreen(), 0x8e) << "no lighter grey than the palette's at " << x << "," << y;
        }
    EXPECT_GE (grip, 6);
}

//==============================================================================
TEST (LocalModalLayer, ShowsOnePanelCentredAndClampedAndReplacesWithoutCallingBack)
{
    LocalModalLayer layer;
    layer.setBounds (0, 0, 800, 1000);
    EXPECT_FALSE (interceptsOwnClicks (layer)); // AllowsClicks: nothing shown yet

    auto first = std::make_unique<ContractPanel> (400, 668);
    // Taken before the move, because the layer owns the panel afterwards and the unique_ptr is
    // empty.
    auto* firstPanel = first.get();
    layer.showModalPanel (std::move (first));
    EXPECT_EQ (layer.getActivePanel(), firstPanel);
    // Wants 668 + 32 = 700, gets half of 1000, and is centred: x is (800 - 400) / 2 = 200 and y is
    // (1000 - 500) / 2 = 250.
    EXPECT_EQ (firstPanel->getBounds(), juce::Rectangle<int> (200, 250, 400, 500));
    EXPECT_EQ (firstPanel->initialFocusCalls, 1);
    EXPECT_TRUE (interceptsOwnClicks (layer)) << "clicks outside the panel are swallowed";

    // The second replaces the first without running the first's close path.
    juce::Component::SafePointer<juce::Component> watch (firstPanel);
    auto second = std::make_unique<ContractPanel> (300, 100);
    auto* secondPanel = second.get();
    layer.showModalPanel (std::move (second));
    // The SafePointer becomes null when the panel is deleted, which proves the replacement frees
    // it at once. The raw firstPanel must not be used from here on.
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (layer.getActivePanel(), secondPanel);
    EXPECT_TRUE (secondPanel->actions.isEmpty());

    layer.showModalPanel (nullptr); // nothing
    EXPECT_EQ (layer.getActivePanel(), secondPanel);

    // Escape runs the default dismissal: the layer deletes the panel and lets clicks through.
    juce::Component::SafePointer<juce::Component> watchSecond (secondPanel);
    // Deletes the panel before the call returns, so secondPanel dangles afterwards and only the
    // SafePointer may be looked at.
    secondPanel->keyPressed (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (watchSecond, nullptr);
    EXPECT_EQ (layer.getActivePanel(), nullptr);
    EXPECT_FALSE (interceptsOwnClicks (layer));
}

TEST (LocalModalLayer, HostResizeRefitsAndPullsADraggedPanelBackInside)
{
    LocalModalLayer layer;
    layer.setBounds (0, 0, 1000, 1000);
    auto owned = std::make_unique<ContractPanel> (400, 668);
    auto* panel = owned.get();
    layer.showModalPanel (std::move (owned));
    EXPECT_EQ (panel->getHeight(), 500);

    panel->setTopLeftPosition (900, 800); // dragged half out
    // The panel still wants 700, and half of 1200 now allows 600. To fit, it moves to x 1000 - 400
    // = 600 and y 1200 - 600 = 600.
    layer.setSize (1000, 1200);
    EXPECT_EQ (panel->getHeight(), 600);
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (600, 600));

    // Half of 2000 no longer limits the wanted 700. From y 600 the panel ends at 1300, inside the
    // host, so it is not centred again.
    layer.setSize (1000, 2000);
    EXPECT_EQ (panel->getHeight(), 700);
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (600, 600)) << "inside already: left where it was";
}

TEST (LocalModalLayer, APanelWiderThanItsHostKeepsItsLeftAndTopEdgesVisible)
{
    // The right and bottom limits apply first and the zero limit wins: 500 - 200 = 300 for the
    // panel at x 400, but 500 - 600 = -100 becomes 0 for the one that is too wide.
    const struct
    {
        juce::Rectangle<int> panel;
        int hostWidth, hostHeight;
        juce::Point<int> expected;
    } cases[] = {
        { { 100, 100, 200, 100 }, 500, 400, { 100, 100 } },
        { { -50, -20, 200, 100 }, 500, 400, { 0, 0 } },
        { { 400, 350, 200, 100 }, 500, 400, { 300, 300 } },
        // Wider or taller than the host: the title and the start of the content stay on screen.
        { { -200, -30, 600, 100 }, 500, 400, { 0, 0 } },
        { { 100, 100, 600, 500 }, 500, 400, { 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (LocalModalLayer::clampedPosition (c.panel, c.hostWidth, c.hostHeight), c.expected) << c.panel.toString();

    LocalModalLayer layer;
    // Centring a 460 px panel in 300 px would put it at x -80; showing it has to clamp as well.
    layer.setBounds (0, 0, 300, 1000);
    layer.showModalPanel (std::make_unique<ContractPanel> (460, 100));
    EXPECT_EQ (layer.getActivePanel()->getX(), 0);
}

//==============================================================================
struct CallOutHost
{
    // A height of 800 limits call-outs to 400 px, ample for the one-line messages.
    CallOutHost() { layer.setBounds (0, 0, 1200, 800); }
    // The returned reference is valid until the panel is dismissed or replaced, since the layer
    // then deletes it.
    MessageCallOut& show (MessageCallOut::Config config)
    {
        auto callOut = std::make_unique<MessageCallOut> (std::move (config));
        auto* shown = callOut.get();
        layer.showModalPanel (std::move (callOut));
        return *shown;
    }
    LocalModalLayer layer;
};

TEST (MessageCallOut, FolderConfirmationFooterReadsCancelDeleteAllKeepTracks)
{
    CallOutHost host;
    auto& callOut = host.show (MessageConfigs::makeDeleteTracksFolder ([] {}, [] {}));
    EXPECT_EQ (callOut.getBounds().getWidth(), 460);
    EXPECT_EQ (callOut.getHeight(), 120) << "one line of message";

    const auto& cancel = callOut.getSecondaryButton();
    const auto& deleteAll = callOut.getTertiaryButton();
    const auto& keep = callOut.getPrimaryButton();
    EXPECT_EQ (cancel.getLabel(), "Cancel");
    EXPECT_EQ (deleteAll.getLabel(), "Delete All");
    EXPECT_EQ (keep.getLabel(), "Keep Tracks");
    // Laid out from the right: the primary button ends at 452, 8 px before the edge of 460, and
    // the others follow to its left with gaps of 8, as in 382 - 8 - 70 = 304.
    EXPECT_EQ (cancel.getBounds(), juce::Rectangle<int> (226, 91, 70, 26));
    EXPECT_EQ (deleteAll.getBounds(), juce::Rectangle<int> (304, 91, 70, 26));
    EXPECT_EQ (keep.getBounds(), juce::Rectangle<int> (382, 91, 70, 26));
    // Keeping the tracks is the highlighted choice, and the deleting one looks secondary.
    EXPECT_EQ (keep.getButtonType(), RoundedButton::ButtonType::primary);
    EXPECT_EQ (deleteAll.getButtonType(), RoundedButton::ButtonType::secondary);

    // An alert shows only its primary button, 70 px ending 8 px from the right.
    CallOutHost alertHost;
    // Sets nothing but title and message, so the hidden buttons and the "OK" label come from the
    // defaults of Config.
    MessageCallOut::Config alert;
    alert.title = "Note";
    alert.message = "Saved.";
    auto& alertCallOut = alertHost.show (std::move (alert));
    EXPECT_FALSE (alertCallOut.getSecondaryButton().isVisible());
    EXPECT_FALSE (alertCallOut.getTertiaryButton().isVisible());
    EXPECT_EQ (alertCallOut.getPrimaryButton().getBounds(), juce::Rectangle<int> (382, 91, 70, 26));
    EXPECT_EQ (alertCallOut.getPrimaryButton().getLabel(), "OK");
}

TEST (MessageCallOut, EscapeAndCloseNeverDeleteReturnAndButtonsRunTheirActionOnce)
{
    const struct
    {
        const char* gesture;
        const char* expected; ///< the callbacks that ran
    } cases[] = {
        { "escape", "" }, { "close", "" }, { "cancel", "" }, { "return", "keep" }, { "keep", "keep" }, { "deleteAll", "delete" },
    };
    for (const auto& c : cases)
    {
        // A new host for each gesture, because every one of them dismisses its panel.
        CallOutHost host;
        juce::StringArray ran;
        auto& callOut = host.show (MessageConfigs::makeDeleteTracksFolder ([&] { ran.add ("keep"); }, [&] { ran.add ("delete"); }));
        const juce::String gesture (c.gesture);
        if (gesture == "escape")
            callOut.keyPressed (key (juce::KeyPress::escapeKey, juce::ModifierKeys::commandModifier));
        else if (gesture == "return")
            callOut.keyPressed (key (juce::KeyPress::returnKey));
        else if (gesture == "close")
            callOut.getCloseButton().onClick();
        else if (gesture == "cancel")
            callOut.getSecondaryButton().onClick();
        else if (gesture == "keep")
            callOut.getPrimaryButton().onClick();
        else
            callOut.getTertiaryButton().onClick();
        // The joined list shows both which callback ran and that it ran once. callOut has been
        // deleted by now, so only the list and the layer are examined.
        EXPECT_EQ (ran.joinIntoString (","), juce::String (c.expected)) << c.gesture;
        EXPECT_EQ (host.layer.getActivePanel(), nullptr) << c.gesture << " dismisses";
    }

    CallOutHost host;
    int deletes = 0;
    host.show (MessageConfigs::makeDeleteTracksClip ([&] { ++deletes; }))
        .keyPressed (key (juce::KeyPress::escapeKey));
    EXPECT_EQ (deletes, 0);
    // The Escape above emptied the layer, so the same host can show a second call-out, this time
    // answered with Return.
    host.show (MessageConfigs::makeDeleteTracksClip ([&] { ++deletes; })).keyPressed (key (juce::KeyPress::returnKey));
    EXPECT_EQ (deletes, 1);
}

TEST (MessageCallOut, TheThreeConfirmationsAndTheSeverityColours)
{
    const auto import = MessageConfigs::makeDestructiveImport ([] {});
    const auto tracks = MessageConfigs::makeDeleteTracksClip ([] {});
    const auto folders = MessageConfigs::makeDeleteTracksFolder ([] {}, [] {});
    const struct
    {
        // A reference, so the three configs have to be named locals that outlive the table.
        const MessageCallOut::Config& config;
        const char *title, *message;
        int severity;
        const char *primary, *tertiary;
    } cases[] = {
        { import, "Import clip", "Importing this clip will delete or modify at least one existing clip.", 1, "Import", "" },
        { tracks, "Delete tracks", "Selected tracks contain clips. Do you want to delete them?", 2, "Delete", "" },
        { folders, "Delete folders", "There are tracks inside the selected folder(s). Keep them outside the folder?", 2,
          "Keep Tracks", "Delete All" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.config.title, c.title);
        EXPECT_EQ (c.config.message, c.message);
        EXPECT_EQ (c.config.severity, c.severity);
        EXPECT_TRUE (c.config.showSecondaryButton);
        EXPECT_EQ (c.config.primaryLabel, c.primary);
        EXPECT_EQ (c.config.secondaryLabel, "Cancel");
        EXPECT_EQ (c.config.tertiaryLabel, c.tertiary);
        EXPECT_FALSE ((bool) c.config.secondaryCallback) << "Cancel only closes";
        EXPECT_TRUE ((bool) c.config.primaryCallback);
    }
    EXPECT_TRUE ((bool) folders.tertiaryCallback);

    // Severities 0, 1 and 2 have colours of their own. Values outside that range, here 7 and -1,
    // get the colour of 1.
    const struct
    {
        int severity;
        juce::Colour colour;
    } severities[] = { { 0, juce::Colour (0xff40a02b) }, { 1, juce::Colour (0xfff9b03f) }, { 2, juce::Colour (0xffe64553) },
                       { 7, juce::Colour (0xfff9b03f) }, { -1, juce::Colour (0xfff9b03f) } };
    for (const auto& s : severities)
    {
        MessageCallOut::Config config;
        config.title = "T";
        config.message = "M";
        config.severity = s.severity;
        MessageCallOut callOut (std::move (config));
        // No layer shows this call-out, so it has to be sized by hand before it can be painted.
        callOut.refreshSizeFromContract (800);
        EXPECT_EQ (callOut.getSeverityColour(), s.colour) << s.severity;
        // The bar is painted at content x + 12 .. + 15, from content y + 10.
        const auto image = guitest::paintIntoImage (callOut, juce::Colours::black);
        // x 17 is the 4 px content inset plus 13, inside the bar. y 64 is title bar 32, inset 4
        // and 28 more, well below the bar's start at 10.
        EXPECT_TRUE (guitest::pixelNear (image, 4 + 13, 32 + 4 + 28, s.colour)) << s.severity;
    }
}

TEST (MessageCallOut, ALongMessageGrowsThePanelUpToHalfTheHost)
{
    MessageCallOut::Config config;
    config.title = "Long";
    config.message = juce::String::repeatedString ("A rather long line of text that wraps. ", 100);
    CallOutHost host;
    auto& callOut = host.show (std::move (config));
    // The wish itself is not limited; the cut to 800 / 2 = 400 happens when the panel is sized.
    EXPECT_GT (callOut.getPreferredContentHeight(), 56);
    EXPECT_EQ (callOut.getHeight(), 400);
}

// The host's listeners hear of a panel that closed by its own request, whichever way, with
// the host already idle; never of one that another panel replaced.
TEST (LocalModalLayer, ListenersHearOfAPanelClosedByItsOwnRequestOnly)
{
    struct Recorder : IModalPanelHost::Listener
    {
        // Registers for its own lifetime. It has to be declared after the layer, so that it is
        // destroyed first and unregisters from a layer that still exists.
        explicit Recorder (LocalModalLayer& l) : layer (l) { layer.addListener (this); }
        ~Recorder() override { layer.removeListener (this); }
        void modalPanelClosed (ModalPanel& panel) override
        {
            // The title is read inside the callback, so the panel must still be alive there,
            // although the layer has to report no active panel already. Otherwise the suffix would
            // make the comparison fail.
            closed.add (panel.getTitle() + (layer.hasActivePanel() ? " (host busy)" : ""));
        }
        LocalModalLayer& layer;
        juce::StringArray closed;
    };

    const struct
    {
        const char* way;
        std::function<void (MessageCallOut&)> close;
    } ways[] = {
        {"its button", [] (MessageCallOut& m) { m.getPrimaryButton().onClick(); }},
        {"Return", [] (MessageCallOut& m) { m.keyPressed (key (juce::KeyPress::returnKey)); }},
        {"Escape", [] (MessageCallOut& m) { m.keyPressed (key (juce::KeyPress::escapeKey)); }},
        {"its close button", [] (MessageCallOut& m) { m.getCloseButton().onClick(); }},
    };
    const auto message = [] (const char* title)
    {
        MessageCallOut::Config config;
        config.title = title;
        config.message = "Text";
        return std::make_unique<MessageCallOut> (std::move (config));
    };

    for (const auto& w : ways)
    {
        SCOPED_TRACE (w.way);
        LocalModalLayer layer;
        layer.setBounds (0, 0, 800, 600);
        Recorder recorder (layer);
        // Replaced by the next call without an answer, so its title must never reach the recorder.
        layer.showModalPanel (message ("Replaced"));
        auto shown = message ("Answered");
        auto& answered = *shown;
        layer.showModalPanel (std::move (shown));
        EXPECT_TRUE (recorder.closed.isEmpty());
        EXPECT_TRUE (layer.hasActivePanel());

        // Deletes the panel behind answered. The single title expected next rules out a missing,
        // repeated or early notification.
        w.close (answered);
        EXPECT_EQ (recorder.closed, juce::StringArray ({"Answered"}));
        EXPECT_FALSE (layer.hasActivePanel());
    }
}
} // namespace modal_panels_test
