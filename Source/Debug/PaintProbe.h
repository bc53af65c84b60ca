#pragma once

#include "Debug/HotspotPaint.h"
#include "Debug/PaintLog.h"

// One line at the top of an instrumented paint: the paint log and the hot-spot probe.
// Message thread.

/** The paint log line and the hot-spot probe for the rest of the enclosing paint, under the
    given tag (the component's class name). BRINDLEMOOR_PAINT_PROBES_OFF compiles it to
    nothing, for the benchmark that measures what the probes cost. */
#if BRINDLEMOOR_PAINT_PROBES_OFF
#define BRINDLEMOOR_PAINT_PROBE(tag, component, g) static_cast<void> (0)
#else
#define BRINDLEMOOR_PAINT_PROBE(tag, component, g)                                                 \
    ::debug::paint::log (tag, component, g, __FILE__, __LINE__, __func__);                         \
    const ::debug::hotspotPaint::ScopedRecord brindlemoorHotspotPaintRecord (tag, component, g, __FILE__, \
                                                                             __LINE__, __func__)
#endif
