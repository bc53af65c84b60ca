#include "Audio/TrackParameterRtHandle.h"

TrackParameterRtHandle::TrackParameterRtHandle (CreationKey) {}
TrackParameterRtHandle::~TrackParameterRtHandle() = default;

std::shared_ptr<TrackParameterRtHandle> TrackParameterRtHandle::create()
{
    // A graph build makes one per parameter: handle and count in one allocation.
    return std::make_shared<TrackParameterRtHandle> (CreationKey());
}

void TrackParameterRtHandle::publishCurve (std::shared_ptr<const ResolvedParameterCurve> newCurve)
{
    // Render thread. The previous curve is a pooled curve of the bridge: releasing it only
    // lowers a count.
    curve.publish (std::move (newCurve));
}

std::shared_ptr<const ResolvedParameterCurve> TrackParameterRtHandle::getCurve() const
{
    return curve.read();
}
