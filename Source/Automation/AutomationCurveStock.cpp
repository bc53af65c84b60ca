#include "Automation/AutomationCurveStock.h"

#include "Automation/AutomationRtBridge.h"

#include <algorithm>

namespace
{
// Curves made per pass outside the lock: small enough that stopping never waits long.
constexpr size_t curvesPerPass = 64;
} // namespace

class AutomationCurveStock::Maker : public juce::Thread
{
public:
    explicit Maker (AutomationCurveStock& ownerIn) : juce::Thread ("Automation curve stock"), owner (ownerIn) {}

    void run() override { owner.makeCurves(); }

private:
    AutomationCurveStock& owner;
};

AutomationCurveStock::AutomationCurveStock (int reservedLengthIn) : reservedLength (reservedLengthIn) {}

AutomationCurveStock::~AutomationCurveStock()
{
    if (maker == nullptr)
        return;

    {
        const std::lock_guard lock (mutex);
        stopping = true;
    }
    maker->signalThreadShouldExit();
    changed.notify_all();
    // No time limit: the thread leaves within one pass, and a limit that runs out on a
    // loaded machine would kill it by force, holding the stock's lock or the allocator's.
    maker->stopThread (-1);
}

//==============================================================================
size_t AutomationCurveStock::takeInto (std::vector<Curve>& out, size_t count)
{
    size_t taken = 0;
    {
        const std::lock_guard lock (mutex);
        taken = std::min (count, curves.size());
        // Taken curves are not made again: the stock serves one build's worth at a time,
        // and its thread stays idle while a build drains it.
        target -= taken;
        out.reserve (out.size() + taken);
        for (size_t i = 0; i < taken; ++i)
        {
            out.push_back (std::move (curves.back()));
            curves.pop_back();
        }
    }
    return taken;
}

void AutomationCurveStock::setTarget (size_t count)
{
    std::vector<Curve> surplus; // freed after unlocking
    bool isShort = false;
    {
        const std::lock_guard lock (mutex);
        target = count;
        if (curves.size() > target)
            surplus.assign (std::make_move_iterator (curves.begin() + (std::ptrdiff_t) target),
                            std::make_move_iterator (curves.end()));
        curves.resize (std::min (curves.size(), target));
        isShort = curves.size() < target;
    }

    if (isShort && maker == nullptr)
    {
        maker = std::make_unique<Maker> (*this);
        // Low, not background: an idle-class thread can starve on a loaded machine, and
        // stopping the stock waits for it.
        maker->startThread (juce::Thread::Priority::low);
    }
    changed.notify_all();
}

bool AutomationCurveStock::waitUntilFilled (std::chrono::milliseconds timeout) const
{
    std::unique_lock lock (mutex);
    return changed.wait_for (lock, timeout, [this] { return curves.size() >= target; });
}

size_t AutomationCurveStock::getStockedCount() const
{
    const std::lock_guard lock (mutex);
    return curves.size();
}

//==============================================================================
void AutomationCurveStock::makeCurves()
{
    std::vector<Curve> made;
    made.reserve (curvesPerPass);

    for (;;)
    {
        size_t missing = 0;
        {
            std::unique_lock lock (mutex);
            changed.wait (lock, [this] { return stopping || curves.size() < target; });
            if (stopping)
                return;
            missing = target - curves.size();
        }

        for (size_t i = 0; i < std::min (missing, curvesPerPass) && ! maker->threadShouldExit(); ++i)
        {
            auto curve = std::make_shared<ResolvedParameterCurve>();
            curve->values.reserve ((size_t) reservedLength);
            made.push_back (std::move (curve));
        }

        {
            const std::lock_guard lock (mutex);
            // The room for the target is made here, not by the message thread's takes.
            curves.reserve (std::max (curves.capacity(), target));
            while (! made.empty() && curves.size() < target)
            {
                curves.push_back (std::move (made.back()));
                made.pop_back();
            }
        }
        made.clear(); // a target lowered meanwhile: the rest go
        changed.notify_all();
    }
}
