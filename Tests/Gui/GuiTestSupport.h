#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Helpers for the interface tests: synthetic mouse events with chosen modifier keys (so no
// test depends on the real keyboard), painting into images and reading pixels. Message
// thread (the test thread). Needs an X display: JUCE opens it for the mouse sources.

namespace guitest
{
/** Command as the views read it (Ctrl on Linux), Alt, Shift. */
inline const juce::ModifierKeys command { juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys alt { juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys left { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys none {};

/** The first component of the type among the children of the root, depth first; null when
    there is none. */
template <typename Type>
Type* firstChildOfType (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = firstChildOfType<Type> (*child))
            return found;
    }
    return nullptr;
}

/** A mouse event on the component at the position (local coordinates). */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                             juce::Point<float> mouseDownPosition);

inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    return mouseEvent (component, position, modifiers, position);
}

/** The component (its own origin at the image's) with its children painted into an ARGB
    image at scale 1, the way a parent paints a child (so cached images take part). */
juce::Image paintIntoImage (juce::Component& component, juce::Colour background = juce::Colours::transparentBlack);

/** The component with its children painted at the scale (2 for a 2x display) into an ARGB
    image that many times its size. */
juce::Image paintIntoImageAtScale (juce::Component& component, float scale,
                                   juce::Colour background = juce::Colours::transparentBlack);

/** The run's screenshot folder (build/test/screenshots). */
juce::File screenshotFolder();

/** Writes the image there as PNG, replacing the file; false when it could not. */
bool writePng (const juce::Image& image, const juce::File& file);

/** The component painted over black into the screenshot folder as name.png and name-2x.png;
    false when either could not be written. */
bool writeScreenshotsOverBlack (juce::Component& component, const juce::String& name);

/** An ARGB image of the size filled with the colour. */
juce::Image blankImage (int width, int height, juce::Colour fill = juce::Colours::black);

/** True when the pixel is within tolerance of the colour on every channel. */
bool pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance = 2);

/** The desktop's top-level components now: a popup menu opened later is told from them. */
juce::Array<juce::Component*> desktopComponents();

/** The screen centres of the visible items, top to bottom, of a popup menu that opened since
    `before` was taken; empty while none is on screen. */
std::vector<juce::Point<int>> openedMenuItemCentres (const juce::Array<juce::Component*>& before);

/** Chooses the menu item at the screen point with the real pointer (xdotool), in a menu of
    this process or another's: moves there, then, once the menu is old enough to take a
    click as a choice, presses and releases the left button. */
void chooseMenuItemWithPointer (juce::Point<int> item);

/** Counts repaint requests on a visible component by standing in as its cached image. */
class RepaintCounter : public juce::CachedComponentImage
{
public:
    explicit RepaintCounter (juce::Component& owner) : component (owner) {}
    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }
    bool invalidateAll() override { ++count; return true; }
    bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
    void releaseResources() override {}

    int count = 0;

private:
    juce::Component& component;
};
} // namespace guitest
