#include "platform/posix/background_threads.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <system_error>

namespace gx {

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

unsigned StartThreads(ThreadGroup& group, unsigned count, const std::function<void(unsigned index)>& body) {
    // A new thread takes the mask of the one that makes it, so every signal is blocked
    // here first: no signal can reach a new thread even before it runs.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    unsigned made = 0;
    for (; made < count; ++made) {
        try {
            group.Threads.emplace_back(body, made);
        } catch (const std::system_error&) {
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return made;
}

void JoinThreads(ThreadGroup& group) {
    for (std::thread& thread : group.Threads) thread.join();
    group.Threads.clear();
}

unsigned SpinRounds() { return 64; }

void RelaxWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

}  // namespace gx
