#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Edit;

// The outer frame of a side-panel section: a dark rounded box with an optional 32 px
// header (accent bar, bold title, optional accessory). It paints and reports rectangles;
// subclasses lay their children out. The static helpers let call-outs and tool windows
// draw the same frame. Message thread only.

class PrimaryContainer : public juce::Component
{
public:
    /** The edit is stored for subclasses; the container never reads it. */
    explicit PrimaryContainer (const Edit* edit);
    ~PrimaryContainer() override;

    /** An empty title means no header. */
    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }

    /** Keeps a weak reference (null clears it) and adds the component as a visible child
        unless it already is one. A previous accessory stays where it is. */
    void setHeaderAccessoryComponent (juce::Component* accessory);
    juce::Component* getHeaderAccessoryComponent() const noexcept { return headerAccessory.getComponent(); }

    /** The top strip up to 32 px high when titled; empty otherwise. */
    juce::Rectangle<int> getHeaderBounds() const;

    /** The content rectangle of the local bounds. */
    juce::Rectangle<int> getContainerBounds() const;

    /** r inset by 4 below the 32 px header when one is shown. */
    static juce::Rectangle<int> getContentBounds (juce::Rectangle<int> r, bool hasHeader);

    /** The frame over r, with the header when the title is not empty. */
    static void paintContainer (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title);

    void paint (juce::Graphics& g) override;

protected:
    const Edit* edit;

private:
    juce::String title;
    juce::Component::SafePointer<juce::Component> headerAccessory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrimaryContainer)
};
