#include "Gui/Components/Common/ui/Checkbox.h"
#include "Gui/Components/Common/ui/EditableText.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/KeyboardFocusReturn.h"
#include "Gui/Components/Common/ui/LocalModalLayer.h"
#include "Gui/Components/Common/ui/SelectableList.h"
#include "Gui/Components/Common/ui/TextEditTooltip.h"

#include "Gui/GuiTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

// These tests need the test run's X display: focus and the call-out box only work in a
// window on screen. Focus arrives asynchronously on X11, so every step waits for it.

namespace focus_call_out_window_test
{
/** A window on screen with a few fields, made active so that focus can arrive. */
struct WidgetFocusWindow : ::testing::Test
{
    struct Content : juce::Component
    {
        Content()
        {
            for (juce::Component* c : { (juce::Component*) &name, (juce::Component*) &follow, (juce::Component*) &rate,
                                        (juce::Component*) &hidden, (juce::Component*) &disabled, (juce::Component*) &outside })
                addAndMakeVisible (c);
            hidden.setVisible (false);
            disabled.setEnabled (false);
            rate.setItems ({ { "48000", "48 kHz" } });
            outside.setWantsKeyboardFocus (true);
            setSize (400, 300);
        }
        void resized() override
        {
            name.setBounds (10, 10, 150, 24);
            follow.setBounds (10, 40, 18, 18);
            rate.setBounds (10, 70, 150, 24);
            hidden.setBounds (10, 100, 150, 24);
            disabled.setBounds (10, 130, 150, 24);
            outside.setBounds (200, 200, 100, 24);
        }
        EditableTextV2 name { "Dialogue" };
        Checkbox follow;
        SelectableList rate;
        EditableTextV2 hidden { "hidden" };
        EditableTextV2 disabled { "disabled" };
        EditableTextV2 outside { "outside" };
    };

    WidgetFocusWindow()
    {
        window.setContentNonOwned (&content, true);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
        window.toFront (true);
    }
    ~WidgetFocusWindow() override { window.clearContentComponent(); }

    bool waitForFocus (juce::Component& c)
    {
        return test::pumpMessagesUntil ([&] { return c.hasKeyboardFocus (false); }, std::chrono::seconds (10));
    }

    Content content;
    juce::DocumentWindow window { "Focus", juce::Colours::black, 0 };
};

TEST_F (WidgetFocusWindow, TheKeyboardGoesBackToTheFieldWithItsCaretWhenAChooserOrToolWindowCloses)
{
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content.name.isShowing(); }, std::chrono::seconds (10)));
    content.name.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (content.name));
    content.name.setCaretPosition (3); // typing "Dia|logue", nothing selected
    const KeyboardFocusReturn focus;

    // Another window takes the window system's focus, as a chooser's dialog does, and goes.
    {
        juce::DocumentWindow other ("Chooser", juce::Colours::black, 0);
        other.setContentNonOwned (&content.outside, false);
        other.setVisible (true);
        other.toFront (true);
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return other.getPeer() != nullptr && other.getPeer()->isFocused(); },
                                              std::chrono::seconds (10)));
        other.clearContentComponent();
    }
    // Shows that nothing hands the window the focus back by itself, whatever the X server
    // sends when the other window goes: only a time can show that.
    test::pumpMessagesFor (std::chrono::milliseconds (100));
    ASSERT_FALSE (window.getPeer()->isFocused());

    focus.giveBack();
    EXPECT_TRUE (waitForFocus (content.name));
    EXPECT_TRUE (window.getPeer()->isFocused());
    // The field selects everything when it is focused; given back, it keeps its caret, so
    // the next key goes on from there instead of replacing the text.
    EXPECT_TRUE (content.name.getHighlightedRegion().isEmpty());
    EXPECT_EQ (content.name.getCaretPosition(), 3);
}

TEST_F (WidgetFocusWindow, TabOrderSkipsNullDisabledAndHiddenEntriesAndWraps)
{
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content.name.isShowing(); }, std::chrono::seconds (10)));
    FocusTraversalController order;
    order.setComponents ({ &content.name, nullptr, &content.follow, &content.hidden, &content.disabled, &content.rate });
    EXPECT_TRUE (content.rate.getWantsKeyboardFocus()) << "the order enables focus on its entries";

    // Tab requests of the fields drive the order, as the dialogs wire them.
    content.name.onTabRequested = [&] (bool back) { order.focusNext (&content.name, back); };

    order.focusFirst();
    ASSERT_TRUE (waitForFocus (content.name));
    EXPECT_TRUE (content.name.keyPressed (juce::KeyPress (juce::KeyPress::tabKey)));
    ASSERT_TRUE (waitForFocus (content.follow));
    EXPECT_EQ (order.focusNext (&content.follow, false), &content.rate) << "hidden and disabled entries are skipped";
    ASSERT_TRUE (waitForFocus (content.rate));
    EXPECT_TRUE (content.rate.isKeyboardHighlighted());
    EXPECT_EQ (order.focusNext (&content.rate, false), &content.name) << "wraps at the end";
    ASSERT_TRUE (waitForFocus (content.name));
    EXPECT_FALSE (content.rate.isKeyboardHighlighted());
    EXPECT_TRUE (content.name.keyPressed (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (waitForFocus (content.rate)) << "Shift-Tab wraps at the start";

    // A component inside an entry counts as that entry; one outside every entry goes to the first.
    EXPECT_EQ (order.getNextComponent (&content.rate.comboBox, false), &content.name);
    EXPECT_EQ (order.getNextComponent (&content.outside, false), &content.name);
    EXPECT_EQ (order.getNextComponent (&content.outside, true), &content.name);
    EXPECT_EQ (order.getNextComponent (nullptr, true), &content.name);

    // Made visible, the hidden entry takes its place in the order.
    content.hidden.setVisible (true);
    EXPECT_EQ (order.getNextComponent (&content.follow, false), &content.hidden);

    // A single available entry keeps the focus.
    order.setComponents ({ &content.disabled, &content.follow });
    EXPECT_EQ (order.focusNext (&content.follow, false), &content.follow);
    EXPECT_EQ (order.focusNext (&content.follow, true), &content.follow);
}

TEST_F (WidgetFocusWindow, RowsTellWhichRowHoldsTheFocus)
{
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content.name.isShowing(); }, std::chrono::seconds (10)));
    FocusTraversalController order;
    order.setRows ({ { &content.disabled, &content.name }, { &content.hidden, &content.rate, &content.follow } });
    EXPECT_EQ (order.getActiveRowIndex (&content.rate.comboBox), 1);
    EXPECT_EQ (order.getActiveRowIndex (&content.disabled), -1);
    EXPECT_EQ (order.getActiveRowIndex (nullptr), -1);
    EXPECT_EQ (order.getFocusedTraversalComponent (&content.rate.comboBox), &content.rate);
    EXPECT_EQ (order.focusRow (1), &content.rate);
    ASSERT_TRUE (waitForFocus (content.rate));
    EXPECT_EQ (order.focusRow (2), nullptr);
    EXPECT_EQ (order.focusRow (-1), nullptr);
    EXPECT_EQ (order.getNextComponent (&content.name, false), &content.rate) << "rows concatenate into one order";

    order.setComponents ({ &content.name });
    EXPECT_EQ (order.focusRow (0), nullptr);
    EXPECT_EQ (order.getActiveRowIndex (&content.name), -1);
}

TEST_F (WidgetFocusWindow, AClickThatGivesAFieldFocusSelectsItsTextSoTypingReplacesIt)
{
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return content.name.isShowing(); }, std::chrono::seconds (10)));
    content.name.grabKeyboardFocus();
    ASSERT_TRUE (waitForFocus (content.name));
    content.outside.setContent ("1.5");

    // Through the window's peer, as the display delivers a click: the framework's own focus
    // grab runs before the field's mouseDown. The press lands right of the text.
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto click = peer->getComponent().getLocalPoint (&content.outside, juce::Point<float> (90.0f, 12.0f));
    const auto send = [&] (juce::ModifierKeys mods) {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, click, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    send (juce::ModifierKeys::leftButtonModifier);
    send ({});
    ASSERT_TRUE (waitForFocus (content.outside));
    EXPECT_EQ (content.outside.getHighlightedRegion(), juce::Range<int> (0, 3));

    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('7', {}, '7')));
    EXPECT_EQ (content.outside.getText(), "7") << "typing replaces the selected text";
}

//==============================================================================
/** Finds the open call-out's editor and box inside the window. */
struct TextEditCallOutWindow : WidgetFocusWindow
{
    juce::CallOutBox* findBox() const
    {
        for (auto* child : content.getChildren())
            if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
                return box;
        return nullptr;
    }
    ControlledTextEditor* findEditor() const
    {
        if (auto* box = findBox())
            if (auto* tooltip = dynamic_cast<TextEditTooltip*> (box->getChildComponent (0)))
                return &tooltip->getEditor();
        return nullptr;
    }

    /** Opens a timecode call-out over the name field and waits until its editor has focus. */
    ControlledTextEditor* open (bool commitOnFocusLost, const std::function<void (TextEditTooltipCallout::Config&)>& adjust = {})
    {
        if (! test::pumpMessagesUntil ([&] { return content.name.isShowing(); }, std::chrono::seconds (10)))
            return nullptr;
        TextEditTooltipCallout::Config config;
        config.title = "Move clips";
        config.value = "abc";
        config.inputPolicy = std::make_shared<TimecodeInputPolicy>();
        config.selectAllOnOpen = false;
        config.commitOnFocusLost = commitOnFocusLost;
        config.onCommit = [this] (const juce::String& text) { commits.add (text); };
        config.onDismiss = [this] { ++dismissals; };
        if (adjust)
            adjust (config);
        TextEditTooltipCallout::showAtScreenBounds (content.name.getScreenBounds(), &content, std::move (config));
        if (! test::pumpMessagesUntil ([&] { return findEditor() != nullptr && findEditor()->hasKeyboardFocus (false); },
                                       std::chrono::seconds (10)))
            return nullptr;
        return findEditor();
    }

    bool waitForClose()
    {
        return test::pumpMessagesUntil ([&] { return findBox() == nullptr; }, std::chrono::seconds (10));
    }

    /** Whatever else is still queued runs before counting: the point is that nothing more arrives. */
    void drain() { test::runPostedMessages(); }

    juce::StringArray commits;
    int dismissals = 0;
};

TEST_F (TextEditCallOutWindow, ReturnCommitsOnceWithThePolicysTextAndCloses)
{
    auto* editor = open (true);
    ASSERT_NE (editor, nullptr) << "the editor never got the focus";
    EXPECT_EQ (editor->getText(), "00:00:00:00") << "the value went through the policy";
    EXPECT_EQ (editor->getCaretPosition(), 11) << "caret at the end, nothing selected";
    editor->keyPressed (juce::KeyPress ('1', {}, '1'));
    editor->keyPressed (juce::KeyPress ('2', {}, '2'));
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return commits.size() == 1; }));
    ASSERT_TRUE (waitForClose());
    drain();
    EXPECT_EQ (commits, juce::StringArray ({ "00:00:00:12" })) << "the focus loss after closing commits nothing more";
    EXPECT_EQ (dismissals, 0);
}

TEST_F (TextEditCallOutWindow, EscapeDismissesOnceAndNeverCommits)
{
    auto* editor = open (true);
    ASSERT_NE (editor, nullptr);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return dismissals == 1; }));
    ASSERT_TRUE (waitForClose());
    drain();
    EXPECT_EQ (dismissals, 1);
    EXPECT_TRUE (commits.isEmpty());
}

TEST_F (TextEditCallOutWindow, AClickOutsideCommitsOrClosesSilentlyAsConfigured)
{
    for (const bool commitOnFocusLost : { true, false })
    {
        SCOPED_TRACE (commitOnFocusLost ? "commit on focus loss" : "close silently");
        commits.clear();
        dismissals = 0;
        auto* editor = open (commitOnFocusLost);
        ASSERT_NE (editor, nullptr);
        editor->keyPressed (juce::KeyPress ('7', {}, '7'));

        // What a click elsewhere does: the modal box is told of the attempt (and closes), and
        // the click goes through to the field, which takes the focus.
        findBox()->inputAttemptWhenModal();
        content.outside.grabKeyboardFocus();
        ASSERT_TRUE (waitForClose());
        if (commitOnFocusLost)
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return commits.size() == 1; }));
        drain();
        EXPECT_EQ (commits, commitOnFocusLost ? juce::StringArray ({ "00:00:00:07" }) : juce::StringArray());
        EXPECT_EQ (dismissals, 0);
    }
}

TEST_F (TextEditCallOutWindow, WithoutCallbacksReturnOnlyClosesAndAGivenHeightIsKept)
{
    auto* editor = open (true, [] (TextEditTooltipCallout::Config& config) {
        config.onCommit = nullptr;
        config.onDismiss = nullptr;
        config.height = 40;
    });
    ASSERT_NE (editor, nullptr);
    auto* tooltip = editor->getParentComponent();
    EXPECT_EQ (tooltip->getHeight(), 40);
    EXPECT_EQ (tooltip->getWidth(), static_cast<TextEditTooltip*> (tooltip)->getPreferredSize().x);
    EXPECT_EQ (editor->getHighlightedRegion().getLength(), 0);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (waitForClose());
    EXPECT_TRUE (commits.isEmpty());
    EXPECT_EQ (dismissals, 0);
}

TEST_F (TextEditCallOutWindow, TheBubbleShowsItsRoundedCornerOutlineAndShadow)
{
    ASSERT_NE (open (false), nullptr);
    auto* box = findBox();
    auto* tooltip = box->getChildComponent (0);
    const auto image = box->createComponentSnapshot (box->getLocalBounds());
    // The bubble is the content grown by 4.5 px; its 2 px outline straddles that edge.
    const auto bubble = tooltip->getBounds().toFloat().expanded (4.5f);
    const int midX = (int) bubble.getCentreX();
    const int top = (int) bubble.getY(), bottom = (int) bubble.getBottom();
    EXPECT_TRUE (guitest::pixelNear (image, midX, top, juce::Colour (0xff2a262e), 4)) << "outline";
    EXPECT_TRUE (guitest::pixelNear (image, midX, top + 2, juce::Colour (0xff252129), 2)) << "fill";
    EXPECT_FALSE (guitest::pixelNear (image, (int) bubble.getX() + 1, bottom - 2, juce::Colour (0xff252129), 2))
        << "the corner is rounded";
    EXPECT_GT (image.getPixelAt (midX, bottom + 3).getAlpha(), 10) << "shadow below the bubble";
    EXPECT_LT (image.getPixelAt (midX, bottom + 3).getAlpha(), 200);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "nothing in the box's corner";

    // For looking at: the box over the window, at 1x and 2x.
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto shot = content.createComponentSnapshot (box->getBounds().expanded (8), true, scale);
        const auto file = juce::File (BRINDLEMOOR_SCREENSHOT_DIR)
                              .getChildFile (scale > 1.0f ? "text-edit-call-out-2x.png" : "text-edit-call-out.png");
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (shot, out));
    }
}

TEST (TextEditTooltip, PreferredSizeAndLayout)
{
    TextEditTooltip tooltip;
    tooltip.setTitle ("   ");
    tooltip.setValue ("00:00:00:00");
    EXPECT_FALSE (tooltip.getTitleLabel().isVisible());
    const auto untitled = tooltip.getPreferredSize();
    EXPECT_EQ (untitled.y, 32);
    EXPECT_LT (untitled.x, 180) << "no minimum width without a title";
    EXPECT_EQ (untitled.x, (int) std::ceil (tooltip.getEditor().getFont().getStringWidthFloat ("00:00:00:00")) + 32);

    tooltip.setTitle ("Start");
    EXPECT_EQ (tooltip.getPreferredSize(), juce::Point<int> (juce::jmax (180, untitled.x), 54));
    tooltip.setSize (200, 54);
    EXPECT_EQ (tooltip.getTitleLabel().getBounds(), juce::Rectangle<int> (4, 4, 192, 18));
    EXPECT_EQ (tooltip.getEditor().getBounds(), juce::Rectangle<int> (4, 26, 192, 24));

    tooltip.setInputPolicy (std::make_shared<DecimalInputPolicy>());
    tooltip.setValue ("abc");
    EXPECT_EQ (tooltip.getValue(), "0");
}

/** A panel with nothing in it but its chrome. */
struct BarePanel : ModalPanel
{
    int getMinWidth() const override { return 200; }
    int getPreferredContentHeight() const override { return 60; }
    juce::String getTitle() const override { return "Panel"; }
    void contentPaint (juce::Graphics&, juce::Rectangle<int>) override {}
    void contentResize (juce::Rectangle<int>) override {}
};

struct FocusChangeCounter : juce::FocusChangeListener
{
    FocusChangeCounter() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusChangeCounter() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component*) override { ++changes; }
    int changes = 0;
};

TEST_F (WidgetFocusWindow, TwoLayersOfOneWindowEachWithAPanelLeaveTheKeyboardWhereItWent)
{
    // Each layer takes the keyboard back when it goes elsewhere in its window: two of them,
    // each showing a panel, must not hand it to and fro for ever.
    LocalModalLayer left, right;
    for (auto* layer : {&left, &right})
        content.addAndMakeVisible (layer);
    left.setBounds (0, 0, 200, 300);
    right.setBounds (200, 0, 200, 300);

    auto first = std::make_unique<BarePanel>();
    auto* firstPanel = first.get();
    left.showModalPanel (std::move (first));
    ASSERT_TRUE (waitForFocus (*firstPanel));

    FocusChangeCounter counter;
    auto second = std::make_unique<BarePanel>();
    auto* secondPanel = second.get();
    right.showModalPanel (std::move (second));
    ASSERT_TRUE (waitForFocus (*secondPanel));
    test::runPostedMessages(); // the arrival's own notification
    // Each hand-over is one posted focus notification: a loop never lets these rounds end
    // without another change.
    const auto afterArrival = counter.changes;
    ASSERT_TRUE (test::runPostedMessages (8, std::chrono::seconds (10)));
    EXPECT_EQ (counter.changes, afterArrival) << "the two layers passed the keyboard back and forth";
    EXPECT_TRUE (secondPanel->hasKeyboardFocus (false));

    content.removeChildComponent (&left);
    content.removeChildComponent (&right);
}

// A panel closes while nothing of its window holds the keyboard: it was shown while nothing
// had it (a menu had it, and gives it to nobody as it closes), and its action showed another
// window, which took the window system's focus as a window manager gives it. Its window takes
// the keyboard back as the panel closes, as it does for a component that had it before, so
// that the next key works without a click.
TEST_F (WidgetFocusWindow, AClosingPanelGivesItsWindowTheKeysWhenNothingThereHadThemBefore)
{
    struct Keys : juce::Component
    {
        Keys()
        {
            setWantsKeyboardFocus (true);
            addAndMakeVisible (layer);
            setSize (400, 300);
        }
        void resized() override { layer.setBounds (getLocalBounds()); }
        LocalModalLayer layer;
    } keys;
    const auto focusedWindow = [] (juce::Component& window)
    {
        return test::pumpMessagesUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); },
                                        std::chrono::seconds (10));
    };

    juce::DocumentWindow host ("Host", juce::Colours::black, 0);
    host.setContentNonOwned (&keys, true);
    host.setTopLeftPosition (60, 60);
    host.setVisible (true);
    host.toFront (true);
    ASSERT_TRUE (focusedWindow (host));
    juce::Component::unfocusAllComponents();

    auto panel = std::make_unique<BarePanel>();
    auto* shown = panel.get();
    keys.layer.showModalPanel (std::move (panel));
    ASSERT_TRUE (waitForFocus (*shown));

    juce::DocumentWindow picture ("Picture", juce::Colours::black, 0);
    picture.setBounds (520, 60, 200, 120);
    picture.setVisible (true);
    picture.toFront (true);
    ASSERT_TRUE (focusedWindow (picture));
    shown->requestClose();

    EXPECT_TRUE (waitForFocus (keys)) << "nothing holds the keyboard";
    // The window system's answer: the keys it sends next go to the panel's window.
    EXPECT_TRUE (focusedWindow (host)) << "the keys go to the other window";
}
} // namespace focus_call_out_window_test
