#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

// The lighter inner card of a panel section, with a small title. It paints and reports
// rectangles; subclasses lay their children out. Message thread only.

class SecondaryContainer : public juce::Component
{
public:
    /** The edit is stored for subclasses; the container never reads it. */
    explicit SecondaryContainer (const Edit* edit);
    ~SecondaryContainer() override;

    /** An empty title means none. */
    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** Where the title sits from the top-left corner; each clamped to at least 0. */
    void setTitleInsets (int x, int y);

    /** Empty without a title; otherwise up to 16 px high at the insets. */
    juce::Rectangle<int> getTitleBounds() const;

    /** Inset by 4, below a 20 px title band when titled; the insets do not move it. */
    juce::Rectangle<int> getContainerBounds() const;

    void paint (juce::Graphics& g) override;

protected:
    const Edit* edit;

private:
    juce::String title;
    int titleInsetX = 4;
    int titleInsetY = 4;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SecondaryContainer)
};
