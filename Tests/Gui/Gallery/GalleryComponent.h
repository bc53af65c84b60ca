#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The interface kit laid out in one window: typefaces, icons, buttons, a cached layer,
// fade and crossfade shapes, clip outlines, the scroll bar look, faders, meters, the hue
// picker and the palette. A test fixture, not part of the application. Message thread.

/** While it lives, the application's regular face is the framework's default sans-serif
    face, as the main component makes it, so that text the framework draws (editors, tabs,
    toggles) shows the application's look; the framework's own default comes back afterwards. */
struct ApplicationDefaultTypeface
{
    ApplicationDefaultTypeface();
    ~ApplicationDefaultTypeface();
};

class GalleryComponent : public juce::Component
{
public:
    GalleryComponent();
    ~GalleryComponent() override;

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
