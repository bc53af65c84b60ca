/*
 * Turns what a subclass answers about width, content, title and footer into a panel's size, its
 * three areas, its painting and its keys. refreshSizeFromContract sets the size, which makes
 * resized place the close button, footer, corner and content; paint then uses the same area
 * functions, so drawing and layout agree. Buttons, Return and Escape lead to an answer and then to
 * requestClose, which hands over to the host's callback. That callback may delete the panel, so
 * the closing paths touch no member once it has run.
 */
#include "Gui/Components/Common/ui/ModalPanel.h"

#include "Debug/PaintProbe.h"
#include "Gui/Components/Common/ui/FocusTraversalController.h"
#include "Gui/Components/Common/ui/Fonts.h"

namespace modal_panel_detail
{
// The title's dividing line at row 31 and the 20 px close button, 6 px from the top, are placed
// for this height; change them together.
constexpr int titleBarHeight = 32;
constexpr int contentInset = 4;
constexpr int cornerSize = 16;
constexpr float bodyRadius = 8.0f;
} // namespace modal_panel_detail

namespace mpd = modal_panel_detail;

namespace
{
/** The framework's corner grip is light grey on any background; this one uses the palette. */
class ModalPanelResizeCorner : public juce::ResizableCornerComponent
{
public:
    using juce::ResizableCornerComponent::ResizableCornerComponent;

    void paint (juce::Graphics& g) override
    {
        BRINDLEMOOR_PAINT_PROBE ("ModalPanelResizeCorner", *this, g);
        const float w = (float) getWidth(), h = (float) getHeight();
        g.setColour (juce::Colour (0xff8e8694));
        // Joins the bottom edge to the right edge at the same share of each, so a larger share
        // gives a shorter line nearer the corner.
        for (const float share : { 0.3f, 0.55f, 0.8f })
            g.drawLine (w * share, h, w, h * share, 1.2f);
    }
};
} // namespace

//==============================================================================
ModalPanel::ModalPanelCloseButton::ModalPanelCloseButton() : juce::Button ("ModalPanelCloseButton") {}

// The pressed state is tested before the hover, so a press replaces the solid disc with a faint
// one.
void ModalPanel::ModalPanelCloseButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    BRINDLEMOOR_PAINT_PROBE ("ModalPanelCloseButton", *this, g);
    const auto b = getLocalBounds().toFloat();
    const juce::Colour accent (0xffd7a256), dark (0xff0d0b0e), grey (0xff8e8694);
    juce::Colour glyph = grey;
    if (down)
    {
        g.setColour (accent.withAlpha (0.2f));
        g.fillEllipse (b);
        glyph = highlighted ? dark : grey;
    }
    else if (highlighted)
    {
        g.setColour (accent);
        g.fillEllipse (b);
        glyph = dark;
    }
    g.setColour (glyph);
    g.setFont (Fonts::p (16.0f, Fonts::regular));
    g.drawText (juce::String::charToString ((juce::juce_wchar) 0x00d7), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
ModalPanel::ModalPanel()
{
    // Lets the panel itself hold the keyboard, so that keyPressed gets Return and Escape even when
    // no field inside has the focus.
    setWantsKeyboardFocus (true);
    closeButton = std::make_unique<ModalPanelCloseButton>();
    // Goes straight to the host without running the primary or secondary action, so a subclass
    // that must hear of every cancellation can't rely on triggerSecondaryAction alone.
    closeButton->onClick = [this] { requestClose(); };
    addAndMakeVisible (*closeButton);
}

ModalPanel::~ModalPanel() = default;

// Without a host callback this does nothing and the panel stays.
void ModalPanel::requestClose()
{
    if (onCloseRequested)
        onCloseRequested();
}

// The lambda may hold the answer by reference because answerThenCloseIf runs it before returning,
// while this parameter still exists.
void ModalPanel::answerThenClose (std::function<void()> answer)
{
    answerThenCloseIf (
        [&answer]
        {
            if (answer)
                answer();
            return true;
        });
}

void ModalPanel::answerThenCloseIf (std::function<bool()> answer)
{
    // Taken before the answer runs, since the answer may delete this panel; afterwards only this
    // pointer tells whether members can still be used.
    const juce::Component::SafePointer<ModalPanel> self (this);
    const bool close = answer == nullptr || answer();
    if (close && self != nullptr)
        requestClose();
}

// isParentOf is false for the panel itself, so when the panel, rather than one of its fields, has
// the focus, Tab starts at the initial field.
juce::Component* ModalPanel::moveFocusForTab (const FocusTraversalController& order, bool backwards)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        return order.focusNext (focused, backwards);
    focusInitialField();
    return juce::Component::getCurrentlyFocusedComponent();
}

// The returned function only posts a message and returns at once. The panel is looked up again
// when that message arrives, so a panel deleted in between, or even before the function is called,
// makes it do nothing.
std::function<void()> ModalPanel::deferredPrimaryAction()
{
    return [safe = juce::Component::SafePointer<ModalPanel> (this)]
    {
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr)
                    safe->triggerPrimaryAction();
            });
    };
}

std::function<void()> ModalPanel::deferredSecondaryAction()
{
    return [safe = juce::Component::SafePointer<ModalPanel> (this)]
    {
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr)
                    safe->triggerSecondaryAction();
            });
    };
}

int ModalPanel::titleHeight() const { return getTitle().isNotEmpty() ? mpd::titleBarHeight : 0; }

int ModalPanel::getDesiredHeight() const { return getPreferredContentHeight() + getFooterHeight() + titleHeight(); }

// Can be called again whenever the contract changes: the minimum size is renewed each time, while
// the corner is created or removed only when isResizable has changed. The corner keeps a pointer
// to the constrainer, which is declared before it and so outlives it.
void ModalPanel::updateResizeBehavior()
{
    constrainer.setMinimumSize (getMinWidth(), getDesiredHeight());
    if (isResizable() && resizeCorner == nullptr)
    {
        resizeCorner = std::make_unique<ModalPanelResizeCorner> (this, &constrainer);
        addAndMakeVisible (*resizeCorner);
        // Above the other children, without taking the keyboard.
        resizeCorner->toFront (false);
    }
    else if (! isResizable() && resizeCorner != nullptr)
    {
        removeChildComponent (resizeCorner.get());
        resizeCorner.reset();
    }
}

void ModalPanel::refreshSizeFromContract (int hostHeight)
{
    // Before setSize, so that a new corner already exists when resized places it.
    updateResizeBehavior();
    const int desired = getDesiredHeight();
    // With the default ratio of 0.5, a host 200 px high limits a panel that wants 120 to 100. A
    // limit that rounds down to 0 counts as no limit.
    const int limit = hostHeight >= 1 ? (int) (getMaxHeightRatio() * (float) hostHeight) : 0;
    int width = getMinWidth();
    // A panel the user widened stays wide.
    if (getWidth() >= 1 && getHeight() >= 1)
        width = juce::jmax (getWidth(), getMinWidth());
    // Unlike the width, a height the user dragged isn't kept: it returns to the contract on each
    // call.
    const int height = limit > 0 ? juce::jmin (limit, desired) : desired;
    setSize (width, height);
}

// In minimal mode a component already in view leaves the position alone. With a view of 200 px at
// 100, a component from 280 to 340 ends below 300, so the view moves to 140, just enough to show
// its bottom edge.
void ModalPanel::ensureComponentVisibleInViewport (juce::Viewport& viewport, juce::Component& component,
                                                   ViewportRevealMode mode) const
{
    auto* viewed = viewport.getViewedComponent();
    if (viewed == nullptr)
        return;
    const auto area = viewed->getLocalArea (&component, component.getLocalBounds());
    const int top = viewport.getViewPositionY();
    const int height = viewport.getViewHeight();
    int newY = top;
    if (mode == ViewportRevealMode::toTop || area.getY() < top)
        newY = area.getY();
    else if (area.getBottom() > top + height)
        newY = area.getBottom() - height;
    // Keeps the view within its content: toTop can't scroll past the end, and content shorter than
    // the view stays at 0.
    newY = juce::jlimit (0, juce::jmax (0, viewed->getHeight() - height), newY);
    viewport.setViewPosition (viewport.getViewPositionX(), newY);
}

juce::Rectangle<int> ModalPanel::getHeaderArea() const
{
    if (titleHeight() == 0)
        return {};
    return { 0, 0, getWidth(), juce::jmin (getHeight(), mpd::titleBarHeight) };
}

// What lies between title bar and footer, less 4 px on each side. A titled panel of 460 by 120
// with a 32 px footer gives 452 by 48 at (4, 36). In a panel too short for its footer the height
// goes negative on the way and ends at 0.
juce::Rectangle<int> ModalPanel::getContentArea() const
{
    const int t = titleHeight();
    const int f = getFooterHeight();
    const int h = f > 0 ? juce::jmax (0, getHeight() - t) - f : getHeight() - t;
    return { mpd::contentInset, t + mpd::contentInset, juce::jmax (0, getWidth() - 2 * mpd::contentInset),
             juce::jmax (0, h - 2 * mpd::contentInset) };
}

// Measured up from the bottom edge; a panel shorter than its footer gives it the whole height.
juce::Rectangle<int> ModalPanel::getFooterArea() const
{
    const int f = getFooterHeight();
    if (f < 1)
        return {};
    const int h = juce::jmin (getHeight(), f);
    return { 0, getHeight() - h, getWidth(), h };
}

// Records where the panel was grabbed, which mouseDrag needs. Children that take clicks keep their
// own presses, so the panel is dragged by its title bar and bare areas.
void ModalPanel::mouseDown (const juce::MouseEvent& event) { dragger.startDraggingComponent (this, event); }

// No constrainer is passed, so dragging itself sets no limit on where the panel goes.
void ModalPanel::mouseDrag (const juce::MouseEvent& event) { dragger.dragComponent (this, event, nullptr); }

void ModalPanel::paint (juce::Graphics& g)
{
    BRINDLEMOOR_PAINT_PROBE ("ModalPanel", *this, g);
    juce::Path body;
    body.addRoundedRectangle (getLocalBounds().toFloat(), mpd::bodyRadius);
    {
        juce::Graphics::ScopedSaveState state (g);
        // Keeps whatever a subclass draws in contentPaint inside the rounded corners.
        g.reduceClipRegion (body);
        g.fillAll (juce::Colour (0xff0d0b0e));
        if (titleHeight() > 0)
        {
            const auto header = getHeaderArea();
            g.setColour (juce::Colour (0xff1a171c));
            g.fillRect (header);
            g.setColour (juce::Colour (0xffe0dde3));
            g.setFont (Fonts::p (16.0f, Fonts::bold));
            // 10 px on each side and 32 px for the close button: at 460 px the title may run from
            // 10 to 418, and the button starts at 432.
            const int titleWidth = juce::jmax (0, juce::jmax (0, getWidth() - 20) - 32);
            g.drawText (getTitle(), 10, 0, titleWidth, header.getHeight(), juce::Justification::centredLeft, false);
            g.setColour (juce::Colour (0xff2a262e));
            g.drawHorizontalLine (31, 1.0f, (float) getWidth() - 1.0f);
        }
        contentPaint (g, getContentArea());
    }
    // Outside the rounded clip: a footer rounds its own bottom corners, and the framework's
    // software renderer, clipping a path to a path at twice the scale, copies overlapping
    // memory (EdgeTable::intersectWithEdgeTableLine).
    paintFooter (g, getFooterArea());
    g.setColour (juce::Colour (0xff2a262e));
    // Last, so that the outline lies over the body and the footer.
    g.strokePath (body, juce::PathStrokeType (1.0f));
}

bool ModalPanel::keyPressed (const juce::KeyPress& key)
{
    // Whatever the modifiers: Shift+Return or Command+Escape still answer the dialog.
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        // The action may delete the panel, so only a constant is returned after it. Returning true
        // also stops the key from travelling on to the components above.
        triggerSecondaryAction();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        triggerPrimaryAction();
        return true;
    }
    return false;
}

void ModalPanel::resized()
{
    const bool titled = titleHeight() > 0;
    // The title is looked at again only here, so one that appears or disappears without a change
    // of size needs a call to resized.
    closeButton->setVisible (titled);
    if (titled)
        closeButton->setBounds (getWidth() - 28, 6, 20, 20);
    resizeFooter (getFooterArea());
    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - mpd::cornerSize, getHeight() - mpd::cornerSize, mpd::cornerSize,
                                 mpd::cornerSize);
    contentResize (getContentArea());
}

//==============================================================================
void ModalPanel::paintStandardFooter (juce::Graphics& g, juce::Rectangle<int> area)
{
    // A plain fill: paint draws the footer inside the clip of the body, whose bottom corners
    // are rounded with the footer's radius. A path filled inside that clip makes JUCE 7's
    // software renderer copy overlapping memory at 2x (EdgeTable::intersectWithEdgeTableLine),
    // which the address sanitizer stops on.
    g.setColour (juce::Colour (0xff1a171c));
    g.fillRect (area);
    g.setColour (juce::Colour (0xff2a262e));
    // Drawn after the fill, whose first row it covers.
    g.drawHorizontalLine (area.getY(), (float) area.getX(), (float) area.getRight());
}

// At 460 px wide, the group is 148 and starts at 304, with the primary button from 382 to 452. At
// 116 px, 100 are usable: the secondary keeps its 70, the gap its 8, and the primary gets 22.
// Below that the primary shrinks to nothing before the secondary loses any width.
void ModalPanel::layoutStandardFooterButtons (juce::Rectangle<int> area, juce::Component& secondary,
                                              juce::Component& primary)
{
    constexpr int buttonWidth = 70, gap = 8, margin = 8;
    const int inner = juce::jmax (0, area.getWidth() - 2 * margin);
    const int group = juce::jmin (inner, 2 * buttonWidth + gap);
    const int x = area.getRight() - margin - group;
    const int y = area.getY() + 3;
    const int height = juce::jmax (0, area.getHeight() - 6);
    const int left = juce::jmin (group, buttonWidth);
    const int between = juce::jmin (gap, group - left);
    secondary.setBounds (x, y, left, height);
    primary.setBounds (x + left + between, y, juce::jmin (buttonWidth, group - left - between), height);
}
