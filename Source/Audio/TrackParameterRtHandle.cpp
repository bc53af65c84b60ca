#include "Audio/TrackParameterRtHandle.h"

#include <atomic>

TrackParameterRtHandle::TrackParameterRtHandle() = default;
TrackParameterRtHandle::~TrackParameterRtHandle() = default;

std::shared_ptr<TrackParameterRtHandle> TrackParameterRtHandle::create()
{
    return std::shared_ptr<TrackParameterRtHandle> (new TrackParameterRtHandle());
}

void TrackParameterRtHandle::publishCurve (std::shared_ptr<const ResolvedParameterCurve> newCurve)
{
    // Render thread. The previous curve ends in newCurve and is released when it goes out
    // of scope, after the swap: a pooled curve of the bridge, so this only lowers a count.
    std::atomic_store (&curve, newCurve);
}

std::shared_ptr<const ResolvedParameterCurve> TrackParameterRtHandle::getCurve() const
{
    return std::atomic_load (&curve);
}
