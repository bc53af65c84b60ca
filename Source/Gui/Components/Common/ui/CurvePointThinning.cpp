/*
 * Compares a point count with the pixel columns of the view.
 */
#include "Gui/Components/Common/ui/CurvePointThinning.h"

#include <cmath>

namespace CurvePointThinning
{
bool isDense (size_t pointsInView, const ViewRangeMapper& mapper)
{
    // A view end at x 99 gives 100 columns, so 401 points are dense and 400 are not.
    const auto columns = std::max (1.0f, std::ceil (mapper.sampleToX (mapper.getViewEndSample())) + 1.0f);
    return mapper.isValid() && (float) pointsInView > 4.0f * columns;
}
} // namespace CurvePointThinning
