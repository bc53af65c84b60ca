#pragma once

#include "GalleryComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The gallery's second page: the widget kit as the dialogs use it: a settings column with a
// tab bar and rows of every kind, buttons and toggles, a confirmation call-out and a modal
// panel, each shown in a modal layer. A test fixture, not part of the application. Message
// thread.

class WidgetGalleryPage : public juce::Component
{
public:
    WidgetGalleryPage();
    ~WidgetGalleryPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Paints done so far (a test waits for the first). */
    int getPaintCount() const noexcept { return paintCount; }

private:
    ApplicationDefaultTypeface typeface;
    struct Widgets;
    std::unique_ptr<Widgets> widgets;
    int paintCount = 0;
};
