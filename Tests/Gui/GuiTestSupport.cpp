#include "Gui/GuiTestSupport.h"

#include "TestSupport.h"

#include <algorithm>
#include <chrono>

namespace guitest
{
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers,
                             juce::Point<float> mouseDownPosition)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, mouseDownPosition, now, 1,
                             position != mouseDownPosition);
}

juce::Image paintIntoImage (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // As a parent paints a child: through its cached image when it has one.
    if (auto* cached = component.getCachedComponentImage())
        cached->paint (g);
    else
        component.paintEntireComponent (g, false);
    return image;
}

juce::Image paintIntoImageAtScale (juce::Component& component, float scale, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale)),
                       juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale)), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

juce::Image blankImage (int width, int height, juce::Colour fill)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (fill);
    return image;
}

bool pixelNear (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    const auto actual = image.getPixelAt (x, y);
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance
           && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
           && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
           && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

juce::File screenshotFolder()
{
    return juce::File (BRINDLEMOOR_SCREENSHOT_DIR);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

bool writeScreenshotsOverBlack (juce::Component& component, const juce::String& name)
{
    bool written = true;
    for (const auto scale : {1.0f, 2.0f})
        written = writePng (paintIntoImageAtScale (component, scale, juce::Colours::black),
                            screenshotFolder().getChildFile (name + (scale > 1.0f ? "-2x.png" : ".png"))) &&
                  written;
    return written;
}

juce::Array<juce::Component*> desktopComponents()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::Component*> components;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        components.add (desktop.getComponent (i));
    return components;
}

std::vector<juce::Point<int>> openedMenuItemCentres (const juce::Array<juce::Component*>& before)
{
    std::vector<juce::Point<int>> centres;
    for (auto* window : desktopComponents())
    {
        if (before.contains (window) || ! window->isVisible() || window->getNumChildComponents() == 0)
            continue;
        std::vector<juce::Component*> items;
        for (auto* child : window->getChildren())
            if (child->isVisible() && child->getHeight() > 0)
                items.push_back (child);
        std::sort (items.begin(), items.end(), [] (auto* x, auto* y) { return x->getY() < y->getY(); });
        for (auto* item : items)
            centres.push_back (item->getScreenBounds().getCentre());
    }
    return centres;
}

void chooseMenuItemWithPointer (juce::Point<int> item)
{
    // The menu opened before this call, maybe in another process. The framework takes a
    // release within 250 ms of a menu's opening for the end of the click that opened it and
    // ignores it, so the press waits until the menu is surely older than that: a least age,
    // which a busy machine only lengthens. The menu lights the item under the press, and
    // takes the press and the release in the order the X server sends them.
    const auto menuOldEnough = std::chrono::steady_clock::now() + std::chrono::milliseconds (300);
    test::runXdotool ({"mousemove", "--sync", juce::String (item.x), juce::String (item.y)});
    test::pumpMessagesUntil ([&] { return std::chrono::steady_clock::now() >= menuOldEnough; }, std::chrono::seconds (1));
    test::runXdotool ({"mousedown", "1"});
    test::runXdotool ({"mouseup", "1"});
}
} // namespace guitest
