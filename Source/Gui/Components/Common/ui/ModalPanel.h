#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Resizes to the contract: the minimum width (or a wider width the user gave it) and the
        desired height limited to the ratio of the host height (no limit for a host of 0). */
    void refreshSizeFromContract (int hostHeight);

    /** Creates or removes the resize corner; its minimum is the contract's size. */
    void updateResizeBehavior();

    /** Scrolls a viewport of the panel so that a component of its content is visible. */
    void ensureComponentVisibleInViewport (juce::Viewport& viewport, juce::Component& component,
                                           ViewportRevealMode mode) const;

    /** The footer every panel with one draws: ff1a171c with its bottom corners rounded by
        8 px (quadratic curves), a 1 px ff2a262e line along the top. */
    static void paintStandardFooter (juce::Graphics& g, juce::Rectangle<int> area);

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

private:
    int titleHeight() const;

    juce::ComponentDragger dragger;
    juce::ComponentBoundsConstrainer constrainer;
    std::unique_ptr<ModalPanelCloseButton> closeButton;
    std::unique_ptr<juce::ResizableCornerComponent> resizeCorner;
    std::function<void()> onCloseRequested;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModalPanel)
};
