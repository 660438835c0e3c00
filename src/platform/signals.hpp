#pragma once

#include "base/error.hpp"

namespace platform {

// From now on, for the rest of the process life, the interrupt and termination
// signals (Windows: the console's Ctrl+C, Ctrl+Break, close, log-off and shut-down
// events) no longer end the process; each one is kept for WaitForShutdownSignal.
// Calling it again changes nothing.
base::Error CatchShutdownSignals();

// Waits for the next signal caught since CatchShutdownSignals (signals that came
// while nobody waited count) and returns true, or returns false once
// StopWaitingForShutdownSignal has been called. Meant for one waiting thread.
bool WaitForShutdownSignal();

// Makes the current or next WaitForShutdownSignal return false.
void StopWaitingForShutdownSignal();

}  // namespace platform
