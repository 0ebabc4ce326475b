#include "platform/posix/background_threads.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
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

// ThreadSanitizer keeps one table of descriptors for the whole process, so it would take
// a number open in two tables for one descriptor that two threads race on.
#if defined(__SANITIZE_THREAD__)
#define GX_ONE_TABLE_OF_OPEN_FILES 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GX_ONE_TABLE_OF_OPEN_FILES 1
#endif
#endif

void KeepOwnOpenFiles() {
#if !defined(GX_ONE_TABLE_OF_OPEN_FILES)
    // Where the host refuses (a filter on the call), the thread keeps the shared table,
    // which is only slower.
    (void)unshare(CLONE_FILES);
#endif
}

void JoinThreads(ThreadGroup& group) {
    for (std::thread& thread : group.Threads) thread.join();
    group.Threads.clear();
}

void WakeSignal::Sleep(std::uint32_t seen, const std::chrono::milliseconds* bound) {
    timespec limit{};
    if (bound != nullptr) {
        limit.tv_sec = static_cast<time_t>(bound->count() / 1000);
        limit.tv_nsec = static_cast<long>(bound->count() % 1000) * 1000000L;
    }
    Sleepers.fetch_add(1);
    // The kernel sleeps only while the number is still seen: a move after the read
    // ends the sleep at once. An interruption or the bound ends it too; the caller looks
    // again either way.
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Number), FUTEX_WAIT_PRIVATE, seen,
            bound != nullptr ? &limit : nullptr, nullptr, 0);
    Sleepers.fetch_sub(1);
}

void WakeSignal::Wait(std::uint32_t seen) { Sleep(seen, nullptr); }

void WakeSignal::WaitFor(std::uint32_t seen, std::chrono::milliseconds bound) { Sleep(seen, &bound); }

void WakeSignal::WakeOne() {
    Number.fetch_add(1);
    if (Sleepers.load() != 0)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Number), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void WakeSignal::WakeAll() {
    Number.fetch_add(1);
    if (Sleepers.load() != 0)
        syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&Number), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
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
