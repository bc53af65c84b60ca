/*
 * Runs one test of this executable in a child process with chosen DEBUG_* variables, so that
 * switches cached per process can be tested at several values.
 */
#include "DebugTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

extern char** environ;

namespace debugtest
{
juce::String runSelf (const juce::String& gtestFilter, const std::map<std::string, std::string>& environment)
{
    // Every DEBUG_* variable of this process is removed; the given ones are set.
    std::vector<std::string> unset;
    // Only the name is needed to unset a variable: "DEBUG_TIMER=1" is cut to "DEBUG_TIMER".
    for (char** e = environ; *e != nullptr; ++e)
        if (const std::string entry (*e); entry.rfind ("DEBUG_", 0) == 0)
            unset.push_back (entry.substr (0, entry.find ('=')));

    test::BoundedChildProcess child (test::commandForTest (gtestFilter), environment, unset);
    const auto outcome = child.waitForEnd (std::chrono::seconds (120));
    if (! outcome.exitedWith (0))
    {
        ADD_FAILURE() << gtestFilter << ": " << outcome.describe();
        return {};
    }
    return outcome.output;
}
} // namespace debugtest
