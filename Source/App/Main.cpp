/*
 * Hands the process entry point to JUCE, which creates and runs BrindlemoorApplication.
 */
#include "App/BrindlemoorApplication.h"

START_JUCE_APPLICATION (BrindlemoorApplication)
