#pragma once

#include "Gui/Components/Common/ui/ModalPanel.h"
#include "Gui/Components/Common/ui/RoundedButton.h"

#include <functional>

/** The shape of the call-outs that list rows (create tracks, rename tracks): the rows in a
    vertically scrolling list inside the primary container's frame, above the standard footer
    with "Cancel" and "OK". Cancel closes; OK (also Return) lets the subclass hand its rows
    on, then closes. Message thread only. */
class ScrollingRowsCallOut : public ModalPanel
{
public:
    ~ScrollingRowsCallOut() override;

    juce::Viewport& getViewport() noexcept { return viewport; }
    RoundedButton& getOkButton() noexcept { return okButton; }
    RoundedButton& getCancelButton() noexcept { return cancelButton; }

    int getFooterHeight() const override { return 32; }
    void contentPaint (juce::Graphics& g, juce::Rectangle<int> area) override;
    /** OK. */
    void triggerPrimaryAction() override;
    void paintFooter (juce::Graphics& g, juce::Rectangle<int> area) override;
    void resizeFooter (juce::Rectangle<int> area) override;

protected:
    ScrollingRowsCallOut();

    /** OK's answer: the rows as they are now, bound to a copy of the owner's callback (empty
        when there is none). The answer holds all it needs: the callback may show another
        panel in this host, which deletes this one and the callback it holds. */
    virtual std::function<void()> commitRows() = 0;

    /** Places the list in the content area and makes the rows' container that high; returns
        the width the rows take (the list's width less its scroll bar). */
    int layOutRowList (juce::Rectangle<int> contentArea, int rowsHeight);

    /** Scrolls the list just enough to show the component; nothing for null. */
    void reveal (juce::Component* component);

    /** The component the rows go into. */
    juce::Component& getRowContainer() noexcept { return rowContainer; }

private:
    juce::Viewport viewport;
    juce::Component rowContainer;
    RoundedButton cancelButton {"Cancel", RoundedButton::State::normal, RoundedButton::ButtonType::secondary, 12.0f};
    RoundedButton okButton {"OK", RoundedButton::State::normal, RoundedButton::ButtonType::primary, 12.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScrollingRowsCallOut)
};
