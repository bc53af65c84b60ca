/*
 * Fills the list with one fixed entry and uses the list's own visibility as the record of whether
 * a clip is selected.
 */
#include "Gui/Panels/Inspector/ClipVersion.h"

#include <algorithm>

ClipVersion::ClipVersion() : SecondaryContainer (nullptr)
{
    setTitle ("Clip version");
    list.setTextColour (juce::Colour (0xffe0dde3));
    list.setItems ({{"current", "Current Version Name"}});
    list.setSelectedKey ("current", juce::dontSendNotification);
    addChildComponent (list);
}

ClipVersion::~ClipVersion() = default;

void ClipVersion::setClipSelected (bool selected)
{
    if (list.isVisible() == selected)
        return;
    list.setVisible (selected);
}

void ClipVersion::resized()
{
    const auto r = getContainerBounds();
    // The height stops at 40: a container 100 high gives 40, one 30 high gives 14.
    list.setBounds (r.getX() + 8, r.getY() + 8, std::max (0, r.getWidth() - 16),
                    std::min (std::max (0, r.getHeight() - 16), 40));
}
