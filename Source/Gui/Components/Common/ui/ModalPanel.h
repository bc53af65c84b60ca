#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FocusTraversalController;

#include <functional>
#include <memory>

// The base of every dialog: a panel drawn inside a window (never an operating-system modal
// loop) with a dark rounded body, an optional 32 px title bar with a close button, an
// optional footer and resize corner. It moves with the mouse, maps Return and Escape to its
// primary and secondary actions and sizes itself from the contract its subclass answers.
// A panel never deletes itself: its host does, from the close-request callback. Message
// thread only.

class ModalPanel : public juce::Component
{
public:
    enum class ViewportRevealMode : int
    {
        minimal = 0, ///< scroll as little as needed
        toTop = 1    ///< put the component's top at the top of the view
    };

    ModalPanel();
    ~ModalPanel() override;

    //==============================================================================
    // The size contract.
    virtual int getMinWidth() const = 0;
    virtual int getPreferredContentHeight() const = 0;
    /** 0: no footer. */
    virtual int getFooterHeight() const { return 0; }
    virtual bool isResizable() const { return false; }
    /** The share of the host's height the panel may take. */
    virtual float getMaxHeightRatio() const { return 0.5f; }
    /** Empty: no title bar and no close button. */
    virtual juce::String getTitle() const = 0;

    virtual void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) = 0;
    virtual void contentResize (juce::Rectangle<int> area) = 0;
    virtual void focusInitialField() {}
    /** Return. */
    virtual void triggerPrimaryAction() {}
    /** Escape; closes by default. */
    virtual void triggerSecondaryAction() { requestClose(); }
    virtual void paintFooter (juce::Graphics&, juce::Rectangle<int>) {}
    virtual void resizeFooter (juce::Rectangle<int>) {}

    //==============================================================================
    /** The host's dismiss step. */
    void setOnCloseRequested (std::function<void()> callback) { onCloseRequested = std::move (callback); }

    /** Asks the host to dismiss the panel; the panel is deleted inside this call, so handle
        any result before calling it. */
    void requestClose();

    /** Tab in a panel with its own focus order: from the order's entry holding the focus to
        the next one (the previous one when backwards), wrapping around; when no component of
        the panel has the focus, focusInitialField. Returns the component that has the focus
        afterwards, or null. */
    juce::Component* moveFocusForTab (const FocusTraversalController& order, bool backwards);

    /** Functions that run the primary (or secondary) action later, from the message loop,
        while the panel still exists: for a field whose own key handling must end before the
        action may close the panel and delete the field. */
    std::function<void()> deferredPrimaryAction();
    std::function<void()> deferredSecondaryAction();

    /** Resizes to the contract: the minimum width (or a wider width the user gave it) and the
        desired height limited to the ratio of the host height (no limit for a host of 0). */
    void refreshSizeFromContract (int hostHeight);

    /** Creates or removes the resize corner; its minimum is the contract's size. */
    void updateResizeBehavior();

    /** Scrolls a viewport of the panel so that a component of its content is visible. */
    void ensureComponentVisibleInViewport (juce::Viewport& viewport, juce::Component& component,
                                           ViewportRevealMode mode) const;

    /** The footer every panel with one draws: ff1a171c with a 1 px ff2a262e line along the
        top. Painted from paintFooter, inside the clip of the panel's body, its bottom corners
        are the body's, rounded by 8 px. */
    static void paintStandardFooter (juce::Graphics& g, juce::Rectangle<int> area);

    /** The footer's two buttons (the secondary one, then the primary one), 70 px wide each
        and 8 px apart, ending 8 px from the right edge, 3 px from the top and the bottom; in
        a narrow footer the group shrinks from the right. */
    static void layoutStandardFooterButtons (juce::Rectangle<int> area, juce::Component& secondary,
                                             juce::Component& primary);

    /** Title + preferred content + footer. */
    int getDesiredHeight() const;

    juce::Rectangle<int> getHeaderArea() const;
    juce::Rectangle<int> getContentArea() const;
    juce::Rectangle<int> getFooterArea() const;

    juce::Button& getCloseButton() const noexcept { return *closeButton; }
    juce::ResizableCornerComponent* getResizeCorner() const noexcept { return resizeCorner.get(); }
    const juce::ComponentBoundsConstrainer& getConstrainer() const noexcept { return constrainer; }

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

    /** The title bar's close button: a round hover and a "×" glyph. */
    class ModalPanelCloseButton : public juce::Button
    {
    public:
        ModalPanelCloseButton();
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

protected:
    /** An answer (a button, Return, Escape): runs it, then asks to close, unless the answer
        showed another panel in the same host, which deleted this one: the dismissal ends
        there. The answer is taken by value, so it outlives the panel when it holds what it
        uses: a copy of the callback the panel holds, not the panel (`this`), whose callback
        goes with it. An empty one only closes. */
    void answerThenClose (std::function<void()> answer);
    /** As answerThenClose for an answer that may keep the panel open (a field to correct):
        it closes only when the answer returns true. Such an answer works on the panel, so it
        calls the panel's callback through a copy and, when the panel is gone afterwards,
        returns without touching it. */
    void answerThenCloseIf (std::function<bool()> answer);

private:
    int titleHeight() const;

    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<ModalPanelCloseButton> closeButton;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    std::function<void()> onCloseRequested;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalPanel)
};
