#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** The registry between the volume and pan section and its binder: per control, the
    parameter key it stands for, a getter and a setter of its shown value and a function
    that installs gesture callbacks on it. Message thread only. */
class VolumeAndPanController
{
public:
    enum ControlId : int
    {
        mainVolume = 0, ///< the vertical fader
        pan = 1,        ///< the pan knob
        width = 2       ///< the width knob
    };

    struct GestureCallbacks
    {
        std::function<void (float)> onGestureBegin;
        std::function<void (float)> onGestureUpdate;
        std::function<void()> onGestureEnd;
    };

    struct ControlBinding
    {
        juce::String parameterKey; ///< empty: not registered
        std::function<float()> valueGetter;
        std::function<void (float)> valueSetter;
        std::function<void (GestureCallbacks)> gestureCallbacksSetter;
    };

    struct RegisteredControl
    {
        ControlId controlId = mainVolume;
        juce::String parameterKey;

        bool operator== (const RegisteredControl&) const = default;
    };

    /** The bindings with a parameter key, in id order. */
    std::vector<RegisteredControl> getRegisteredControls() const;

    /** Installs the callbacks on the control; nothing for an unknown id or an unset setter. */
    void setGestureCallbacks (ControlId id, GestureCallbacks callbacks);

    /** The binding of an id (0..2), or null. */
    ControlBinding* getBinding (ControlId id) noexcept;
    const ControlBinding* getBinding (ControlId id) const noexcept;

private:
    ControlBinding bindings[3];
};
