#pragma once

// A tiny edit for automation manager tests: an edit state, a shared transport whose
// position is the playhead, a manager, a few parameter definitions and recorders for what
// listeners and the audio side receive.

#include "Automation/AutomationManager.h"
#include "Automation/AutomationRtBridge.h"
#include "Automation/NativeParameterKeys.h"
#include "Automation/VolumeDbCurve.h"
#include "Model/EditState.h"
#include "Model/TransportState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace automation_test
{
using Point = Automation::Point;
using Points = std::vector<Point>;
using Segments = std::vector<Points>;

inline ParameterDefinition volumeDefinition()
{
    return {NativeParameterKeys::volume, "Volume", {-144.0f, 12.0f}, 0.0f, false};
}

inline ParameterDefinition panDefinition()
{
    return {NativeParameterKeys::pan, "Pan", {-1.0f, 1.0f}, 0.0f, false};
}

inline ParameterDefinition muteDefinition()
{
    return {NativeParameterKeys::mute, "Mute", {0.0f, 1.0f}, 0.0f, true};
}

/** A plug-in parameter whose plain value equals its normalised value. */
inline ParameterDefinition unitDefinition (const juce::String& key = "cutoff", float defaultValue = 0.5f)
{
    return {key, "Cutoff", {0.0f, 1.0f}, defaultValue, false};
}

inline float db (float decibels)
{
    return VolumeDbCurve::dbToNormalized (decibels);
}

inline std::string describe (const Points& points)
{
    std::string text;
    for (const auto& p : points)
        text += "(" + std::to_string (p.sample) + ", " + std::to_string (p.value) + ") ";
    return text;
}

/** Exact comparison of point lists. */
inline void expectPoints (const Points& actual, const Points& expected)
{
    ASSERT_EQ (actual.size(), expected.size()) << describe (actual);
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].sample, expected[i].sample) << "point " << i << ": " << describe (actual);
        EXPECT_EQ (actual[i].value, expected[i].value) << "point " << i << ": " << describe (actual);
    }
}

/** Records every notification as text ("lane track:t1:native.volume", "runtime ...",
    "preview 1"), and optionally runs a probe on each one. */
class RecordingListener : public AutomationManager::Listener
{
public:
    void automationPreviewDataAvailabilityChanged (bool hasData) override
    {
        record ("preview " + std::to_string (hasData ? 1 : 0));
    }
    void automationLaneChanged (const ParameterId& id) override { record ("lane " + id.toString().toStdString()); }
    void automationRuntimeStateInvalidated (const ParameterId& id) override
    {
        record ("runtime " + id.toString().toStdString());
    }

    std::vector<std::string> events;
    std::function<void (const std::string&)> onEvent;

private:
    void record (const std::string& event)
    {
        events.push_back (event);
        if (onEvent)
            onEvent (event);
    }
};

/** Keeps every curve the bridge hands over. */
class RecordingConsumer : public IAutomationRtCurveConsumer
{
public:
    void publishCurve (std::shared_ptr<const ResolvedParameterCurve> curve) override
    {
        curves.push_back (std::move (curve));
    }

    std::vector<std::shared_ptr<const ResolvedParameterCurve>> curves;
};

/** Asks, from another thread, for something that needs the manager's data mutex. Returns
    the pending answer; ready soon when the mutex is free, blocked while it is held. The
    caller keeps the future alive until the mutex is released. */
inline std::future<void> probeDataMutex (AutomationManager& manager, const ParameterId& id)
{
    return std::async (std::launch::async, [&manager, id] { manager.hasAutomationLane (id); });
}

inline bool isReadySoon (std::future<void>& probe)
{
    return probe.wait_for (std::chrono::seconds (1)) == std::future_status::ready;
}

class ManagerFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        manager->removeListener (&listener);
        manager.reset();
    }

    void registerTrack (const juce::String& trackId)
    {
        manager->registerTrackParameters (trackId, {volumeDefinition(), panDefinition(), muteDefinition()});
    }

    void registerPlugin (const juce::String& pluginId,
                         std::vector<ParameterDefinition> definitions = {unitDefinition()})
    {
        manager->registerParameters ({AutomationOwnerType::plugin, pluginId}, definitions);
    }

    void listen() { manager->addListener (&listener); }

    void setMode (AutomationMode mode) { editState.setAutomationMode (mode); }
    void setPreview (bool enabled) { editState.setIsAutomationPreviewEnabled (enabled); }
    void setPlayhead (juce::int64 sample) { transport->position.store (sample); }

    /** Registers a consumer for the id on the manager's bridge, as the audio side does. */
    std::shared_ptr<RecordingConsumer> attachConsumer (const ParameterId& id, const ParameterDefinition& definition)
    {
        auto consumer = std::make_shared<RecordingConsumer>();
        manager->getRtBridge().registerRtCurveConsumer (id, definition.range, consumer);
        return consumer;
    }

    /** The curve handed over for the block, or null when none was. */
    std::shared_ptr<const ResolvedParameterCurve> publishBlock (RecordingConsumer& consumer, juce::int64 start,
                                                                int length = 64)
    {
        const auto before = consumer.curves.size();
        manager->getRtBridge().publishCurvesForBlock (start, length);
        return consumer.curves.size() > before ? consumer.curves.back() : nullptr;
    }

    EditState editState;
    std::shared_ptr<TransportState> transport = std::make_shared<TransportState>();
    std::unique_ptr<AutomationManager> manager = std::make_unique<AutomationManager> (editState, transport);
    RecordingListener listener;

    const ParameterId volumeId = ParameterId::fromTrackId ("t1", NativeParameterKeys::volume);
    const ParameterId panId = ParameterId::fromTrackId ("t1", NativeParameterKeys::pan);
    const ParameterId muteId = ParameterId::fromTrackId ("t1", NativeParameterKeys::mute);
    const ParameterId cutoffId = ParameterId::fromPluginId ("p1", "cutoff");
};
} // namespace automation_test
