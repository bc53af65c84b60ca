#pragma once

namespace test
{
/** Makes X errors non-fatal in this process, as they are in the application. Call once,
    on the main thread, before any window opens. */
void ignoreXErrorsAsTheApplicationDoes();

/** Asks the X server about a window id no client has made, and waits for the answer. */
void askAboutAWindowThatDoesNotExist();
} // namespace test
