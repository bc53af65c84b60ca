#include "Audio/TrackParameterRtHandle.h"

TrackParameterRtHandle::TrackParameterRtHandle() = default;
TrackParameterRtHandle::~TrackParameterRtHandle() = default;

std::shared_ptr<TrackParameterRtHandle> TrackParameterRtHandle::create()
{
    return std::shared_ptr<TrackParameterRtHandle> (new TrackParameterRtHandle());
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
