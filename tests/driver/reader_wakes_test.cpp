// Waking the readers, on one thread: the counts the wake-up rule reads are set by hand,
// as sleeping readers would leave them.
#include "driver/reader_pool.h"

#include <gtest/gtest.h>

#include <memory>

namespace gx::testing {
namespace {

// A queue of readers all asleep, with files handed over that none has claimed.
std::unique_ptr<ReaderQueue> QueueWithSleepingReaders(unsigned readers, std::uint64_t waiting) {
    auto queue = std::make_unique<ReaderQueue>(ScanSetup{});
    queue->Readers.assign(readers, nullptr);
    queue->IdleReaders.store(readers);
    queue->HandedOver.store(waiting);
    return queue;
}

// A reader woken may wait long for a CPU on a busy machine. The walk's thread, once the
// files have waited long, must not count it awake already, or no other is woken for them.
TEST(ReaderWakes, FilesLongWaitingWakeAnotherWhileTheReaderWokenHasNotRun) {
    // Four files for two readers: one reader awake would be enough for them.
    const auto queue = QueueWithSleepingReaders(2, 4);
    ASSERT_TRUE(WakeReadersForWork(*queue, 1));
    // The reader woken has not run: both still sleep as far as the counts go.
    EXPECT_TRUE(WakeReadersForWork(*queue, 1, false));
}

}  // namespace
}  // namespace gx::testing
