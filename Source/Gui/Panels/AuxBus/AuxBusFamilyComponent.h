#pragma once

#include "Gui/Components/Common/tools/RotaryFader.h"
#include "Gui/Components/Common/tools/VerticalFader.h"
#include "Gui/Components/Common/ui/SecondaryContainer.h"
#include "Gui/Panels/PluginChain/PluginChainList.h"

#include <functional>

class Edit;

/** One aux bus family in the aux bus panel: its name as title, its insert chain, pan and
    width knobs and a volume fader. It knows nothing of tracks: its controllers configure
    it, hand it values and receive its gestures.

    A click on the title asks for a rename; a right click, or a click with Control held (Super
    on Linux), anywhere on it or its faders asks for the family menu. Ctrl (the Command key)
    does nothing there.

    Message thread only.
*/
class AuxBusFamilyComponent : public SecondaryContainer
{
public:
    struct GestureCallbacks
    {
        std::function<void (float)> onGestureBegin;
        std::function<void (float)> onGestureUpdate;
        std::function<void()> onGestureEnd;
    };

    /** With the title's bounds on screen (empty when the title has none). */
    std::function<void (const juce::Rectangle<int>&)> onTitleClicked;
    /** With a 1 x 1 px rectangle at the mouse, on screen. */
    std::function<void (const juce::Rectangle<int>&)> onContextMenuRequested;

    explicit AuxBusFamilyComponent (const Edit* edit);
    ~AuxBusFamilyComponent() override;

    /** The title; the layout follows, since a title takes room. */
    void setFamilyName (const juce::String& name);

    PluginChainList& getInsertChainList() noexcept { return insertList; }

    float getVolumeValue() const noexcept { return volume.getValue(); }
    void setVolumeValue (float db) { volume.setValue (db); }
    float getPanValue() const noexcept { return pan.getFader().getValue(); }
    void setPanValue (float value) { pan.getFader().setValue (value); }
    float getWidthValue() const noexcept { return width.getFader().getValue(); }
    void setWidthValue (float value) { width.getFader().setValue (value); }

    void setPanConfig (RotaryFader::Config config) { pan.setConfig (std::move (config)); }
    void setWidthConfig (RotaryFader::Config config) { width.setConfig (std::move (config)); }

    void setVolumeGestureCallbacks (GestureCallbacks callbacks);
    void setPanGestureCallbacks (GestureCallbacks callbacks);
    void setWidthGestureCallbacks (GestureCallbacks callbacks);

    /** 170 while the insert list needs 48 px or less, else its height plus 122. */
    int getPreferredHeight() const;
    static int getPreferredMinWidth() noexcept { return 160; }

    /** The title's bounds on screen; empty when they are. */
    juce::Rectangle<int> getTitleBoundsOnScreen() const;

    LabelledRotaryFader& getPanKnob() noexcept { return pan; }
    LabelledRotaryFader& getWidthKnob() noexcept { return width; }
    LabelledVerticalFader& getVolumeFader() noexcept { return volume; }

    void mouseUp (const juce::MouseEvent& event) override;
    void resized() override;

private:
    /** The insert list's preferred height. */
    int getInsertListPreferredHeight() const;

    PluginChainList insertList;
    LabelledRotaryFader pan {"Pan"};
    LabelledRotaryFader width {"Width"};
    LabelledVerticalFader volume {{}};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AuxBusFamilyComponent)
};
