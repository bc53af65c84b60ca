#include "TestXErrors.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Test processes share one display with windows of other processes coming and going; an X
// error about a window that has just gone must not end the process (Xlib's default would).
TEST (TestProcessXErrors, AQueryAboutAWindowThatIsGoneDoesNotEndTheProcess)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (scripts/test starts Xvfb)";
    test::askAboutAWindowThatDoesNotExist();
    SUCCEED();
}
