#pragma once
// Scheduling of time-critical threads (audio capture and playback) and of background work.

namespace platform::system {

// Raises the calling thread to real-time round-robin scheduling when the system allows it;
// otherwise the thread silently keeps its normal priority. Returns whether it was raised.
bool raiseToMultimediaPriority();

// How much lower than the program's own threads background work runs, in nice steps: at 10, a
// thread gets about a tenth of the time a normal one gets while both want the processor.
constexpr int kBackgroundNiceSteps = 10;

// Lowers the calling thread (and the threads it starts afterwards, which inherit it) by
// kBackgroundNiceSteps, at most to the lowest priority: work that no picture or sound waits
// for, such as a waveform or a recovery copy, then gives way to playback on a busy machine
// and still runs at full speed on an idle one. The drop cannot be undone without privileges,
// so only a thread of its own should call this. Returns whether the priority was set.
bool lowerToBackgroundPriority();

} // namespace platform::system
