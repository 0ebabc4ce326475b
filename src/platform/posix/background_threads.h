#pragma once
// Threads that work beside the program's own: they take no signals, which stay with the
// program's thread, whose key wait and screen look for them.

#include <atomic>
#include <chrono>
#include <cstdint>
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
/// Gives the calling thread a table of open files of its own, where the host allows it,
/// for a thread that opens and closes its files itself and hands none on: its opens and
/// closes then take no lock that the other threads' take. Files it opens afterwards are
/// its alone, and it sees none that others open. A build for ThreadSanitizer keeps the
/// one table, as the sanitizer assumes.
void KeepOwnOpenFiles();
/// A number that threads sleep on in the kernel until another thread moves it on: no
/// spin and no yield, so a sleeping thread leaves the CPU to whoever can use it. A sleeper
/// reads Value, then looks at what it waits for, and sleeps with what it read: whatever
/// comes after the read moves the number on, and the sleep does not outlast it.
class WakeSignal {
public:
    /// The number now.
    std::uint32_t Value() const { return Number.load(); }
    /// Sleeps while the number is seen; may return sooner.
    void Wait(std::uint32_t seen);
    /// Sleeps while the number is seen, at most bound; may return sooner.
    void WaitFor(std::uint32_t seen, std::chrono::milliseconds bound);
    /// Moves the number on and wakes one sleeper, if one sleeps.
    void WakeOne();
    /// Moves the number on and wakes every sleeper.
    void WakeAll();

private:
    void Sleep(std::uint32_t seen, const std::chrono::milliseconds* bound);

    std::atomic<std::uint32_t> Number{0};
    std::atomic<std::uint32_t> Sleepers{0};
};

/// How many rounds a thread spins on a value before it sleeps on it: a few microseconds,
/// which catch a hand-off that comes at once without a sleep and a wake-up, and cost
/// little when every CPU has work (the thread then sleeps in the kernel, which gives the
/// CPU to whoever can use it, the thread it waits for among them).
unsigned SpinRounds();
/// Tells the processor that this thread spins on a value another thread writes.
void RelaxWhileSpinning();
/// Spins until ready() holds, for SpinRounds rounds; true once it holds.
template <typename Ready>
bool SpinBriefly(const Ready& ready) {
    for (unsigned spin = 0, rounds = SpinRounds(); spin < rounds; ++spin) {
        if (ready()) return true;
        RelaxWhileSpinning();
    }
    return ready();
}
/// How long a thread spins at most on a peer seen at work, which hands over again within
/// microseconds: in such a hand-off a sleep and a wake-up cost more than the work between
/// them, and a peer that stops (taken from its CPU) costs the spinner no more than this.
inline constexpr auto BusyPeerSpin = std::chrono::microseconds(50);
/// Spins until ready() holds, for at most BusyPeerSpin; true once it holds.
template <typename Ready>
bool SpinOnBusyPeer(const Ready& ready) {
    const auto until = std::chrono::steady_clock::now() + BusyPeerSpin;
    for (unsigned spin = 0;; ++spin) {
        if (ready()) return true;
        if (spin % 16 == 15 && std::chrono::steady_clock::now() > until) return ready();
        RelaxWhileSpinning();
    }
}

}  // namespace gx
