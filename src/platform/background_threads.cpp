#include "platform/background_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>
#include <thread>
#include <vector>

namespace gx {

namespace {

// Never destroyed: a thread may still run while the program ends (Ctrl-Break, an exit
// from a pause), and a joinable thread destroyed ends the program.
std::vector<std::thread>& Running() {
    static auto* threads = new std::vector<std::thread>;
    return *threads;
}

}  // namespace

unsigned UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    const unsigned known = std::thread::hardware_concurrency();
    return known > 0 ? known : 1;
}

unsigned StartBackgroundThreads(unsigned count, void (*body)(unsigned index)) {
    // A new thread takes the mask of the one that makes it, so every signal is blocked
    // here first: no signal can reach a new thread even before it runs.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    unsigned made = 0;
    for (; made < count; ++made) {
        try {
            Running().emplace_back(body, made);
        } catch (const std::system_error&) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return made;
}

void JoinBackgroundThreads() {
    for (std::thread& thread : Running()) thread.join();
    Running().clear();
}

void RelaxWhileSpinning(unsigned round) {
    constexpr unsigned PausedRounds = 256;
    if (round >= PausedRounds) {
        sched_yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace gx
