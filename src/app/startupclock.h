// How long this process has been running: from its creation by the system when that is known, else from the first call.
#pragma once

namespace StartupClock {

// Milliseconds since the process was created. On Linux this counts from the kernel's record of the
// process start (10 ms resolution), so it includes loading the program and its libraries; elsewhere it
// counts from the first call of this function (make that call early in main).
double msSinceProcessStart();

}  // namespace StartupClock
