#pragma once

namespace test
{
/** Makes X errors non-fatal in this process, as they are in the application. Call once,
    on the main thread, before any window opens. */
void ignoreXErrorsAsTheApplicationDoes();

/** Asks the X server about a window id no client has made, and waits for the answer. */
void askAboutAWindowThatDoesNotExist();

/** Whether the X server has sent this process something it has not read yet: a look at the
    display connection that reads nothing and flushes nothing. False without a display. */
bool displayConnectionHasUnreadInput();
} // namespace test
