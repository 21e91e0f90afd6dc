#pragma once
// A blocking step that must not leave the windows dead meanwhile (a network request at the close
// of the program, say): the step runs on a thread of its own while the calling thread's event
// loop keeps the windows painted. The user's input waits for the step's end.

#include <functional>

// Runs `work` on a thread of its own and returns once it is done; an exception it throws comes
// out here.
void WorkAside(const std::function<void()>& work);
