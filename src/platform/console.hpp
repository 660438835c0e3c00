#pragma once

namespace platform {

// Lets a program started from a console use it though it has none of its own
// (a Windows GUI program): the process joins its parent's console, so that
// Ctrl+C there reaches its console-event handler, and its standard output and
// error handles that lead nowhere are pointed at that console; handles the
// parent redirected (to a file or a pipe) are kept. Without a parent console
// nothing changes. The C runtime's own streams are not touched: what is to reach
// the console is written to the standard handles. Call it first thing in main.
// Nothing to do on POSIX, where a program always inherits its parent's streams.
void UseParentConsole();

}  // namespace platform
