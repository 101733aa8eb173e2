// Threads of the program's own that never take its signals: a signal sent to the process waits
// for the main thread, whose handler sets the flag the program looks at.
#pragma once

#include <functional>
#include <thread>

namespace platform {

// Starts `body` on a new thread in which every signal is blocked; the calling thread's own
// signal mask is as it was.
std::thread StartWorkerThread(std::function<void()> body);

}  // namespace platform
