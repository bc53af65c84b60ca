#pragma once

// The pass-key without which the edit's track set and track order cannot change: only
// the track lifecycle service can make one. Message thread only.

class TrackLifecycleService;

class TrackLifecycleAccessKey
{
private:
    TrackLifecycleAccessKey() = default;
    friend class TrackLifecycleService;
};
