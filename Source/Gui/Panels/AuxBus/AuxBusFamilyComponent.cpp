/*
 * Lays out one family strip, with the insert list above two knobs on the left and the volume fader
 * in a column on the right, and turns mouse releases into rename or menu requests. The component
 * listens to its three faders, so mouseUp sees their events as well as its own. The insert list's
 * preferred height drives both the strip's preferred height and the place of the knobs, so a
 * change in the rows calls for a new layout.
 */
#include "Gui/Panels/AuxBus/AuxBusFamilyComponent.h"

#include "Platform/ViewModifiers.h"

namespace
{
// A template because the rotary and vertical faders are different types that share the same three
// setters.
template <typename Fader>
void installGestureCallbacks (Fader& fader, AuxBusFamilyComponent::GestureCallbacks callbacks)
{
    fader.setOnGestureBegin (std::move (callbacks.onGestureBegin));
    fader.setOnGestureUpdate (std::move (callbacks.onGestureUpdate));
    fader.setOnGestureEnd (std::move (callbacks.onGestureEnd));
}
} // namespace

AuxBusFamilyComponent::AuxBusFamilyComponent (const Edit* editToStore) : SecondaryContainer (editToStore)
{
    addAndMakeVisible (insertList);
    for (auto* child : std::initializer_list<juce::Component*> {&pan, &width, &volume})
    {
        addAndMakeVisible (child);
        // Clicks on the faders reach mouseUp too, for the family menu.
        child->addMouseListener (this, true);
    }
}

AuxBusFamilyComponent::~AuxBusFamilyComponent()
{
    // Undoes the constructor's registration, so that no fader still refers to this object while
    // the members are destroyed.
    for (auto* child : std::initializer_list<juce::Component*> {&pan, &width, &volume})
        child->removeMouseListener (this);
}

void AuxBusFamilyComponent::setFamilyName (const juce::String& name)
{
    setTitle (name);
    resized();
}

void AuxBusFamilyComponent::setVolumeGestureCallbacks (GestureCallbacks callbacks)
{
    installGestureCallbacks (volume.getFader(), std::move (callbacks));
}

void AuxBusFamilyComponent::setPanGestureCallbacks (GestureCallbacks callbacks)
{
    installGestureCallbacks (pan.getFader(), std::move (callbacks));
}

void AuxBusFamilyComponent::setWidthGestureCallbacks (GestureCallbacks callbacks)
{
    installGestureCallbacks (width.getFader(), std::move (callbacks));
}

int AuxBusFamilyComponent::getInsertListPreferredHeight() const
{
    return insertList.getPreferredHeight();
}

int AuxBusFamilyComponent::getPreferredHeight() const
{
    const int list = getInsertListPreferredHeight();
    // The two cases meet without a jump: a list of 48 px gives 170, one of 49 px gives 171.
    return list <= 48 ? 170 : list + 122;
}

juce::Rectangle<int> AuxBusFamilyComponent::getTitleBoundsOnScreen() const
{
    const auto title = getTitleBounds();
    return title.isEmpty() ? juce::Rectangle<int>() : title + getScreenPosition();
}

void AuxBusFamilyComponent::mouseUp (const juce::MouseEvent& event)
{
    // An event from a fader carries that child's coordinates; the title test below needs them
    // relative to this component.
    const auto here = event.getEventRelativeTo (this);
    // The menu case comes first and returns, so a right click on the title does not also ask for a
    // rename.
    if (event.mods.isRightButtonDown() || platform::ViewModifiers::fromEvent (event).control)
    {
        if (onContextMenuRequested)
            onContextMenuRequested (juce::Rectangle<int> (1, 1).withPosition (event.getScreenPosition()));
        return;
    }
    if (onTitleClicked && getTitleBounds().contains (here.getPosition()))
        onTitleClicked (getTitleBoundsOnScreen());
}

void AuxBusFamilyComponent::resized()
{
    const auto L = getLocalBounds();
    const auto C = getContainerBounds();
    const int d = std::max (C.getHeight() - 16, 0);
    // The right column takes up to 92 px and the left side gets the rest: a width of 200 leaves lw
    // 108 and a list 100 px wide.
    const int r = std::min (std::max (L.getWidth() - 8, 0), 92);
    const int lw = L.getWidth() - r;

    const int listW = lw - std::min (lw, 8);
    const int listH = std::min (getInsertListPreferredHeight(), d);
    insertList.setBounds (C.getX() + 8, C.getY() + 8, listW, listH);

    const int g = std::min (d - listH, 8);
    // The 70 px knobs are centred in what remains under the list and its gap. With a container 170
    // px high and a 48 px list, d is 154 and g is 8, so knobY lies 78 px below the container's
    // top.
    const int knobY = C.getY() + 8 + listH + g + (d - listH - g - 70) / 2;
    const int half = listW / 2;
    pan.setBounds (C.getX() + 8 + (half - 30) / 2, knobY, 30, 70);
    width.setBounds (C.getX() + 8 + half + (listW - half - 30) / 2, knobY, 30, 70);

    const int a = L.getHeight() - 8 > 16 ? L.getHeight() - 24 : 0;
    const int volumeHeight = std::min (a, 170);
    volume.setBounds (L.getX() + 12 + lw, L.getY() + 12 + (a - volumeHeight) / 2, std::max (r - 16, 0), volumeHeight);
}
