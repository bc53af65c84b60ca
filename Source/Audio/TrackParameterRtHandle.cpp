#include "Audio/TrackParameterRtHandle.h"

TrackParameterRtHandle::TrackParameterRtHandle (CreationKey, std::shared_ptr<std::atomic<uint64_t>> stripPublicationsIn)
    : stripPublications (std::move (stripPublicationsIn))
{
}

TrackParameterRtHandle::~TrackParameterRtHandle() = default;

std::shared_ptr<TrackParameterRtHandle>
    TrackParameterRtHandle::create (std::shared_ptr<std::atomic<uint64_t>> stripPublications)
{
    // A graph build makes one per parameter: handle and count in one allocation.
    return std::make_shared<TrackParameterRtHandle> (CreationKey(), std::move (stripPublications));
}

void TrackParameterRtHandle::publishCurve (std::shared_ptr<const ResolvedParameterCurve> newCurve)
{
    // Render thread. The previous curve is a pooled curve of the bridge: releasing it only
    // lowers a count.
    curve.publish (std::move (newCurve));
    // Counted after the curve is in place: a reader that sees the count sees the curve.
    if (stripPublications != nullptr)
        stripPublications->fetch_add (1, std::memory_order_release);
}

std::shared_ptr<const ResolvedParameterCurve> TrackParameterRtHandle::getCurve() const
{
    return curve.read();
}
