#pragma once
// Threads that work beside the program's own: they take no signals, which stay with the
// program's thread, whose key wait and screen look for them.

#include <functional>
#include <thread>
#include <vector>

namespace gx {

/// Threads started together and waited for together. Keep it where it outlives its
/// threads, or is never destroyed: a thread may still run when the program ends
/// (Ctrl-Break), and a joinable thread destroyed ends the program.
struct ThreadGroup {
    std::vector<std::thread> Threads;
};

/// How many CPUs this process may run on (at least 1).
unsigned UsableProcessors();
/// Runs body(0) .. body(n - 1) on n new threads of group with every signal blocked,
/// n = count unless the host could not make that many; answers n. Each thread has its
/// own copy of body, so what body holds is what the thread is given.
unsigned StartThreads(ThreadGroup& group, unsigned count, const std::function<void(unsigned index)>& body);
/// Waits until every thread of group has returned from its body.
void JoinThreads(ThreadGroup& group);
/// How many rounds a thread spins on a value before it sleeps on it.
unsigned SpinRounds();
/// For the round-th look at a value another thread writes: the processor is told that
/// this thread spins, and after the first rounds the CPU is offered to any other thread
/// that waits for it, which may be the one that writes the value. (Pausing alone for
/// long is no cheaper: under a hypervisor a processor that pauses for long is taken
/// from the guest, which in a measured search cost more than the yields.)
void RelaxWhileSpinning(unsigned round);

}  // namespace gx
