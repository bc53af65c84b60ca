/*
 * Turns a set of target tracks into at most one binding per knob and keeps the view in step with
 * it. A new scope or a refresh runs the resolver, stores its results per control, then presents
 * them and pushes their values. A tick only rereads values through the stored bindings, so a
 * parameter gained or lost shows up only after a new resolve. Gestures run beside this on ids of
 * their own, and gestureActive keeps pushed values away from a knob being dragged.
 */
#include "Gui/Panels/Inspector/InspectorMultiTargetParameterBinder.h"

#include "Automation/NativeParameterKeys.h"
#include "Gui/Components/Track/Automation/IAutomationGestureInput.h"
#include "Gui/Panels/Inspector/VolumeAndPan.h"
#include "Model/Edit.h"
#include "Model/Track.h"

#include <cmath>

namespace
{
// Every id other than volume and pan maps to width, so a further control would need its own case
// here.
const juce::String& keyOf (VolumeAndPanController::ControlId id)
{
    return id == VolumeAndPanController::mainVolume ? NativeParameterKeys::volume
           : id == VolumeAndPanController::pan      ? NativeParameterKeys::pan
                                                    : NativeParameterKeys::width;
}

// The first track sets the format that the others must equal. A track that cannot be found counts
// as a mismatch, because its layout is unknown.
bool allShareOneChannelLayout (const Edit& edit, const TargetTrackScope& scope)
{
    std::optional<ChannelsFormat> format;

    for (const auto& id : scope.trackIds)
    {
        const auto track = TrackLookup::findTrackById (edit, id);

        if (track == nullptr || (format && *format != track->getFormat()))
            return false;

        format = track->getFormat();
    }

    return true;
}
} // namespace

// Starts from the first target's keys and strikes out those that another target lacks. With
// volume, pan and width on the first track and width and volume on the second, volume and width
// remain, in the first track's order. An empty scope, or one target without parameters, gives no
// bindings.
CommonTrackParameterBindings CommonTrackParametersResolver::resolve (const Edit& edit, const TargetTrackScope& scope) const
{
    if (scope.trackIds.empty())
        return {};

    const auto& store = edit.getParameterStore();
    std::vector<juce::String> keys;

    for (const auto& definition : store.getTrackParameters (scope.trackIds.front()))
        if (definition.key.isNotEmpty())
            keys.push_back (definition.key);

    if (keys.empty())
        return {};

    for (size_t t = 1; t < scope.trackIds.size(); ++t)
    {
        const auto definitions = store.getTrackParameters (scope.trackIds[t]);

        if (definitions.empty())
            return {};

        std::erase_if (keys, [&] (const juce::String& key)
        { return std::none_of (definitions.begin(), definitions.end(), [&] (const auto& d) { return d.key == key; }); });

        if (keys.empty())
            return {};
    }

    CommonTrackParameterBindings result;
    // Worked out at most once per call, at the first pan or width key, since it looks up every
    // target.
    std::optional<bool> sameLayout;

    for (const auto& key : keys)
    {
        if (key == NativeParameterKeys::pan || key == NativeParameterKeys::width)
        {
            if (! sameLayout)
                sameLayout = allShareOneChannelLayout (edit, scope);

            if (! *sameLayout)
                continue;
        }

        std::vector<ParameterId> ids;

        // One id per target, in scope order, all with the same key.
        for (const auto& trackId : scope.trackIds)
            ids.push_back (ParameterId::fromTrackId (trackId, key));

        TargetTrackParameterBinding binding;
        binding.key = key;

        // A key whose values cannot be read is left out, and its control then has no binding.
        if (binding.readFrom (edit, std::move (ids)))
            result.bindings.push_back (std::move (binding));
    }

    return result;
}

//==============================================================================
InspectorMultiTargetParameterBinder::InspectorMultiTargetParameterBinder (Edit& e, IAutomationGestureInput& input)
    : edit (e), gestureInput (input), writeCommand (e)
{
    // A control's index equals its id; the gesture callbacks and the presentation index the array
    // by id and depend on this.
    for (int i = 0; i < 3; ++i)
        controls[(size_t) i].controlId = (VolumeAndPanController::ControlId) i;
}

InspectorMultiTargetParameterBinder::~InspectorMultiTargetParameterBinder()
{
    detach();
}

void InspectorMultiTargetParameterBinder::attach (VolumeAndPan& v)
{
    // The view has to be set first: hooking up gestures and presenting both do nothing without
    // one.
    view = &v;
    attachGestures();
    refresh();
    startTimerHz (30);
}

void InspectorMultiTargetParameterBinder::detach()
{
    stopTimer();

    // A gesture still running is ended on what it began (nothing else will), committing nothing.
    for (auto& control : controls)
        control.gesture.abandon (gestureInput, edit);

    // Empty callbacks replace the installed ones, which capture this binder and must not be called
    // after it is gone.
    if (view != nullptr)
        for (auto& control : controls)
            view->getController().setGestureCallbacks (control.controlId, {});

    view = nullptr;

    // Resetting drops the bindings and the pushed values, so it has to follow the abandoning of
    // gestures above. The scope is kept, and a later attach shows the same targets again.
    for (int i = 0; i < 3; ++i)
    {
        controls[(size_t) i] = ControlState {};
        controls[(size_t) i].controlId = (VolumeAndPanController::ControlId) i;
    }
}

void InspectorMultiTargetParameterBinder::setTargetScope (TargetTrackScope newScope)
{
    scope = std::move (newScope);
    refresh();
}

void InspectorMultiTargetParameterBinder::refresh()
{
    applyControlBindings (resolveControlBindings());
}

bool InspectorMultiTargetParameterBinder::refreshIfBindingsChanged()
{
    auto resolved = resolveControlBindings();

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& now = controls[i].binding;
        const auto& next = resolved[i];

        // A control differs when it gained or lost its binding, or when both exist but bind
        // differently. The first difference applies all the resolved bindings, so the controls
        // change together.
        if (now.has_value() != next.has_value() || (now && ! now->bindsSameAs (*next)))
        {
            applyControlBindings (std::move (resolved));
            return true;
        }
    }

    return false;
}

InspectorMultiTargetParameterBinder::ControlBindings InspectorMultiTargetParameterBinder::resolveControlBindings() const
{
    const auto resolved = resolver.resolve (edit, scope);
    ControlBindings bindings;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        const auto& key = keyOf (controls[i].controlId);
        const auto found = std::find_if (resolved.bindings.begin(), resolved.bindings.end(),
                                         [&key] (const auto& b) { return b.key == key; });
        // A key that the targets do not share leaves its entry empty.
        if (found != resolved.bindings.end())
            bindings[i] = *found;
    }

    return bindings;
}

void InspectorMultiTargetParameterBinder::applyControlBindings (ControlBindings bindings)
{
    // Only the binding is replaced. A running gesture and its active flag stay in the control
    // state, so a drag continues across the change.
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i].binding = std::move (bindings[i]);

    applyPresentation();
    // The cache is ignored because the last pushed value may belong to the previous binding.
    pushCurrentValuesToUi (true);
}

void InspectorMultiTargetParameterBinder::attachGestures()
{
    if (view != nullptr)
        for (auto& control : controls)
            attachGesture (control);
}

void InspectorMultiTargetParameterBinder::clearPresentation()
{
    if (view != nullptr)
        view->clearPresentation();
}

void InspectorMultiTargetParameterBinder::timerCallback()
{
    tick();
}

void InspectorMultiTargetParameterBinder::tick()
{
    bool changed = false;

    for (auto& control : controls)
        changed = refreshLiveValue (control) || changed;

    if (changed)
    {
        // The presentation carries the mixed state as well as the ranges, so a changed value can
        // require a new one.
        applyPresentation();
        pushCurrentValuesToUi (true);
    }
    else
    {
        pushCurrentValuesToUi (false);
    }
}

bool InspectorMultiTargetParameterBinder::refreshLiveValue (ControlState& control)
{
    return control.binding && control.binding->refreshLiveValue (edit);
}

void InspectorMultiTargetParameterBinder::applyPresentation()
{
    if (view == nullptr)
        return;

    const auto& volume = controls[VolumeAndPanController::mainVolume].binding;
    const auto& pan = controls[VolumeAndPanController::pan].binding;
    const auto& width = controls[VolumeAndPanController::width].binding;

    // Volume decides for the whole section: without it pan and width are hidden too, even if they
    // are bound.
    if (! volume)
    {
        view->clearPresentation();
        return;
    }

    VolumeAndPan::Presentation p;
    {
        VolumeAndPan::ControlPresentation c;
        c.label = "Main Volume";
        // The volume range is fixed here at -60 to 12 dB, whereas pan and width take theirs from
        // the binding.
        c.knobConfig = {rotary_value_mapper::ValueDomain::volumeDb, {-60.0f, 12.0f, 0.0f, 1.0f}, 0.0f, std::nullopt, " dB", 1.0f, 1};
        c.visible = true;
        c.isMixed = volume->isMixed;
        p.mainVolume = c;
    }

    if (pan)
    {
        VolumeAndPan::ControlPresentation c;
        c.label = "Pan";
        c.knobConfig = {rotary_value_mapper::ValueDomain::linear, pan->range, pan->defaultValue, juce::String ("C"), {}, 100.0f, 1};
        c.visible = true;
        c.isMixed = pan->isMixed;
        p.pan = c;

        // Width only together with pan.
        if (width)
        {
            VolumeAndPan::ControlPresentation w;
            w.label = "Width";
            w.knobConfig = {rotary_value_mapper::ValueDomain::linear, width->range, width->defaultValue, std::nullopt, {}, 100.0f, 1};
            w.visible = true;
            w.isMixed = width->isMixed;
            p.width = w;
        }
    }

    view->setPresentation (std::move (p));
}

void InspectorMultiTargetParameterBinder::pushCurrentValuesToUi (bool ignoreCache)
{
    for (auto& control : controls)
        pushCurrentValueToUi (control, ignoreCache);
}

void InspectorMultiTargetParameterBinder::pushCurrentValueToUi (ControlState& control, bool ignoreCache)
{
    // A dragged knob is left alone; otherwise a tick could pull it back to the driven value under
    // the user's hand.
    if (view == nullptr || control.gestureActive || ! control.binding)
        return;

    const auto value = control.binding->value;

    // The comparison is with the last value pushed, not with the previous tick's, so a slow drift
    // adds up until it passes the tolerance and is shown.
    if (! ignoreCache && control.hasPushedValue && std::abs (control.lastPushedValue - value) <= TargetTrackParameterBinding::mixedTolerance)
        return;

    if (auto* binding = view->getController().getBinding (control.controlId); binding != nullptr && binding->valueSetter)
        binding->valueSetter (value);

    control.lastPushedValue = value;
    control.hasPushedValue = true;
}

void InspectorMultiTargetParameterBinder::attachGesture (ControlState& control)
{
    const auto id = control.controlId;
    VolumeAndPanController::GestureCallbacks callbacks;

    callbacks.onGestureBegin = [this, id] (float v)
    {
        // Looked up by id at each call, so the callback works on whatever binding the control has
        // by then.
        auto& c = controls[(size_t) id];

        // With nothing bound there are no ids to write to, so the control is not marked active.
        if (! c.binding)
            return;

        c.gestureValue = v;
        c.gestureActive = true;

        if (view != nullptr)
            view->setControlHeld (id, true);

        c.gesture.begin (gestureInput, edit, c.binding->parameterIds, v);
    };

    callbacks.onGestureUpdate = [this, id] (float v)
    {
        auto& c = controls[(size_t) id];
        c.gestureValue = v;
        c.gesture.update (gestureInput, edit, v);
    };

    callbacks.onGestureEnd = [this, id] { endGesture (controls[(size_t) id]); };

    view->getController().setGestureCallbacks (id, std::move (callbacks));
}

void InspectorMultiTargetParameterBinder::endGesture (ControlState& control)
{
    // Ends the ids the gesture began on, whatever the binding is now.
    control.gesture.end (gestureInput, edit, writeCommand);
    // The flag has to be cleared before the push below, which returns at once while it is set.
    // That push ignores the cache because the knob shows the dragged value, while the cache still
    // holds the one from before the drag.
    control.gestureActive = false;

    if (view != nullptr)
        view->setControlHeld (control.controlId, false);

    pushCurrentValueToUi (control, true);
}
