// The readers. A hand-off costs most when it puts a thread to sleep and wakes it again,
// so files go over in batches and a reader done with a file claims the next one handed
// over without waking anyone; one with nothing to do spins a few microseconds and then
// sleeps in the kernel, for a spinning thread on a busy machine takes the CPU from the
// very thread it waits for. Whoever makes work for a sleeping thread moves on the signal
// it sleeps on.
#include "driver/reader_pool.h"

#include <algorithm>

namespace gx {

namespace {

// How long after a wake-up the reader woken is counted awake before it runs: on an idle
// machine it runs within tens of microseconds.
constexpr std::int64_t WakeTrusted =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::microseconds(200)).count();
constexpr std::uint32_t CountsPerCommit = 128;  // line counts between two progress commits
constexpr std::uint64_t MatchBytesPerCommit = 2048;  // matches written that are committed at once
// A read ahead on the screen's thread that is given up once the screen could go on.
constexpr auto LongReadAhead = std::chrono::milliseconds(20);

// Opens, reads and searches file index in buffers, as its reader.
void ReadQueuedFile(ReaderQueue& queue, ScanBuffers& buffers, ThreadFileReader& reader, std::uint64_t index) {
    FileSlot& slot = queue.Slot(index);
    if (slot.HostPath.Empty()) {
        slot.State.store(SlotState::ReadAgain);  // not for a reader: read at its turn
        WakeScreenFor(queue, index);
        return;
    }
    const bool opened = OpenReadyTextInput(buffers.Input, reader, slot.HostPath.View());
    if (!opened) slot.ReadFailure = buffers.Input.Failure;  // stored first: the state publishes it
    slot.State.store(opened ? SlotState::Reading : SlotState::NotOpened);
    WakeScreenFor(queue, index);
    if (!opened) return;
    RecordedEvents events(queue, index);
    RecordOpenFile(queue, buffers, events);
    slot.ReadFailure = buffers.Input.Failure;
    // A reader's record is given up only at a stop, when no one waits for it.
    (void)events.Finish();
}

// A reader leaving its sleep is awake in the count again: the wake-up that was on its
// way for it, if any, has come.
void NoteReaderWoken(ReaderQueue& queue) {
    std::uint32_t waking = queue.WakingReaders.load();
    while (waking != 0 && !queue.WakingReaders.compare_exchange_weak(waking, waking - 1)) {}
}

// The loop of reader number: claims the next file handed over, reads it, and so on;
// sleeps when there is none, until more are handed over or the readers stop.
void ReaderBody(ReaderQueue& queue, unsigned number) {
    ScanBuffers& buffers = *queue.Buffers[number];
    ThreadFileReader& reader = *queue.Readers[number];
    unsigned spins = 0;
    for (;;) {
        if (queue.Stop.load()) return;  // at Esc, before any more is read
        std::uint64_t returned = queue.Returned.load();
        if (returned != NoFile && queue.Returned.compare_exchange_strong(returned, NoFile)) {
            ReadQueuedFile(queue, buffers, reader, returned);
            spins = 0;
            continue;
        }
        std::uint64_t index = queue.Claimed.load(std::memory_order_relaxed);
        const std::uint64_t handedOver = queue.HandedOver.load();
        if (index < handedOver) {
            if (queue.Claimed.compare_exchange_weak(index, index + 1)) {
                // More files than this one: a sleeping reader may be woken for them, who
                // may wake the next in turn, so that the walk's thread wakes one at most.
                if (index + 1 < handedOver) WakeReadersForWork(queue, 1);
                ReadQueuedFile(queue, buffers, reader, index);
                spins = 0;
            }
            continue;
        }
        if (++spins < SpinRounds()) {
            RelaxWhileSpinning();
            continue;
        }
        queue.IdleReaders.fetch_add(1);
        for (;;) {
            // The signal is read before the queue: work handed over after this moves it
            // on, and the wait does not sleep past it.
            const std::uint32_t seen = queue.ReadersWake.Value();
            if (queue.Stop.load() || queue.Claimed.load() < queue.HandedOver.load() ||
                queue.Returned.load() != NoFile)
                break;
            queue.ReadersWake.Wait(seen);
        }
        queue.IdleReaders.fetch_sub(1);
        NoteReaderWoken(queue);
        spins = 0;
    }
}

}  // namespace

void WakeScreenFor(ReaderQueue& queue, std::uint64_t index) {
    if (queue.ScreenWaitsFor.load() == index) queue.ScreenWake.WakeOne();
}

void WakeOneReader(ReaderQueue& queue) {
    // After the store of what there is to do: a reader that says it is idle after this
    // load sees that work.
    if (queue.IdleReaders.load() != 0) queue.ReadersWake.WakeOne();
}

void RecordTaken(FileSlot& slot, std::uint64_t taken) {
    slot.Taken.store(taken);
    // After the store: a reader that says what it waits for after this load sees it.
    if (taken >= slot.RoomWanted.load()) slot.Room.WakeOne();
}

bool WakeReadersForWork(ReaderQueue& queue, std::uint64_t least, bool trustWaking) {
    constexpr std::uint64_t WaitingPerReader = 4;
    const unsigned idle = queue.IdleReaders.load();
    if (idle == 0) return false;
    // A reader woken is counted awake from then on, before it runs: else every reader
    // that claims a file in the meantime sees too few awake and wakes one more. On a
    // busy machine a reader woken may wait long for a CPU, so that count is trusted only
    // shortly after the last wake-up, and not where the files have waited long.
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    const bool comingSoon = trustWaking && now - queue.LastReaderWake.load(std::memory_order_relaxed) < WakeTrusted;
    const std::size_t asleep = comingSoon ? idle - std::min(idle, queue.WakingReaders.load()) : idle;
    if (asleep == 0) return false;
    const std::uint64_t awake = queue.Readers.size() - std::min<std::size_t>(asleep, queue.Readers.size());
    const std::uint64_t claimed = queue.Claimed.load();
    const std::uint64_t handedOver = queue.HandedOver.load();
    const std::uint64_t waiting = handedOver > claimed ? handedOver - claimed : 0;
    const bool enough = awake == 0 ? waiting >= std::max<std::uint64_t>(least, 1) : waiting > awake * WaitingPerReader;
    if (!enough) return false;
    queue.WakingReaders.fetch_add(1);
    queue.LastReaderWake.store(now, std::memory_order_relaxed);
    queue.ReadersWake.WakeOne();
    return true;
}

bool GiveBackToReaders(ReaderQueue& queue, std::uint64_t index) {
    if (queue.Returned.load() != NoFile) return false;
    FileSlot& slot = queue.Slot(index);
    slot.Committed.store(0);
    slot.Taken.store(0);
    slot.Counted.store(0);
    slot.RoomWanted.store(0);
    slot.State.store(SlotState::Waiting);
    queue.Returned.store(index);  // only this thread gives back, so none came between
    WakeOneReader(queue);
    return true;
}

bool TakeBackFromReaders(ReaderQueue& queue, std::uint64_t index) {
    std::uint64_t returned = index;
    return queue.Returned.compare_exchange_strong(returned, NoFile);
}

RecordedEvents::RecordedEvents(ReaderQueue& queue, std::uint64_t index)
    : RecordWriter(queue.Slot(index).Events), Queue(queue), Index(index), Slot(queue.Slot(index)) {}

RecordedEvents::RecordedEvents(ReaderQueue& queue, std::uint64_t index, const ScreenWait& awaited)
    : RecordWriter(queue.Slot(index).Events), Queue(queue), Index(index), Slot(queue.Slot(index)),
      Awaited(&awaited), Began(std::chrono::steady_clock::now()) {}

bool RecordedEvents::GiveUpNow() {
    if (Awaited == nullptr || GaveUp) return GaveUp;
    if (std::chrono::steady_clock::now() - Began > LongReadAhead && Awaited->CouldGoOn()) GaveUp = true;
    return GaveUp;
}

bool RecordedEvents::Lines(std::uint32_t count) {
    if (GiveUpNow()) return false;
    CountLines(count);
    CountedLines += count;
    // The count the screen may show beyond the record passes no match it has not been
    // given: with matches written and not committed it waits for their commit.
    if (Written() == CommittedBytes) Slot.Counted.store(CountedLines, std::memory_order_release);
    if (++Counts == CountsPerCommit) {
        Counts = 0;
        if (!WriteCountedLines()) return false;
        Commit();
    }
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) {
    if (!WriteMatch(lineNumber, shown, mark, reported)) return false;
    // Matches line after line are committed a few at a time: a commit for each would
    // wake the screen's thread for each.
    if (Written() - CommittedBytes >= MatchBytesPerCommit) {
        // The screen's thread is woken for the record only once half of it waits to be
        // shown: woken for every few matches, it would sleep again after each few.
        Commit(Written() - Slot.Taken.load() >= RecordCapacity / 2);
    }
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::NotSearched(std::int32_t lineNumber) {
    if (!WriteNotSearched(lineNumber)) return false;
    Commit();
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::Finish() {
    if (GaveUp || !WriteCountedLines()) return false;
    Commit();
    Slot.State.store(SlotState::Whole);
    WakeScreenFor(Queue, Index);
    return true;
}

void RecordedEvents::Commit(bool wakeScreen) {
    CommittedBytes = Written();
    Slot.Committed.store(CommittedBytes);
    if (Slot.Counted.load(std::memory_order_relaxed) != CountedLines)
        Slot.Counted.store(CountedLines, std::memory_order_release);
    if (wakeScreen) WakeScreenFor(Queue, Index);
}

bool RecordedEvents::RoomUpTo(std::uint64_t end) {
    const auto fits = [this, end] { return end - Slot.Taken.load() <= RecordCapacity; };
    if (fits()) return true;
    if (Awaited != nullptr) {
        GaveUp = true;
        return false;
    }
    Commit();  // what is written can be shown, which makes the room
    // The screen's thread is showing this record: it makes room within microseconds.
    if (SpinOnBusyPeer(fits)) return !Queue.Stop.load();
    // Asleep, it is woken once half the record is free, not for every piece the screen
    // takes: each wake-up costs the screen's thread.
    const std::uint64_t half = Written() > RecordCapacity / 2 ? Written() - RecordCapacity / 2 : 0;
    const std::uint64_t wanted = std::max(end - RecordCapacity, half);
    Slot.RoomWanted.store(wanted);
    for (;;) {
        // The signal is read before the room and the stop: a change to either after
        // this moves the signal on, and the wait does not sleep past it.
        const std::uint32_t seen = Slot.Room.Value();
        if (Queue.Stop.load() || Slot.Taken.load() >= wanted) break;
        Slot.Room.Wait(seen);
    }
    return !Queue.Stop.load();
}

namespace {

// The reads of a file whose scan is recorded: before each block the matches written are
// committed, so that a match shows while the read goes on however long its next line;
// on the screen's thread a read given up ends as a read error.
class RecordedReads final : public DosFileReader {
public:
    RecordedReads(DosFileReader& host, RecordedEvents& events) : Host(host), Events(events) {}
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        delivered = 0;
        return Events.BeforeBlockRead() ? Host.ReadBlock(handle, buffer, size, delivered) : DosReadFault;
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        delivered = 0;
        return Events.BeforeBlockRead() ? Host.ReadBlockInPlace(handle, buffer, size, data, delivered) : DosReadFault;
    }
    std::uint16_t CloseFile(FileHandle handle) override { return Host.CloseFile(handle); }

private:
    DosFileReader& Host;
    RecordedEvents& Events;
};

}  // namespace

bool RecordedEvents::BeforeBlockRead() {
    if (GiveUpNow()) return false;
    if (Written() != CommittedBytes) Commit();
    return true;
}

void RecordOpenFile(const ReaderQueue& queue, ScanBuffers& buffers, RecordedEvents& events) {
    RecordedReads reads(*buffers.Input.Reader, events);
    buffers.Input.Reader = &reads;
    SetTextBuffer(buffers.Input, buffers.Block, queue.Setup.BlockBytes);
    ScanLines(buffers, queue.Setup, events);
    CloseTextInput(buffers.Input);
}

bool StartReaderThreads(ReaderQueue& queue, DosReaderThreads& host, unsigned threads) {
    queue.Readers.clear();
    for (unsigned n = 0; n < threads; ++n) {
        ThreadFileReader* reader = host.ThreadReader(n);
        if (reader == nullptr) break;
        queue.Readers.push_back(reader);
    }
    const unsigned usable = static_cast<unsigned>(queue.Readers.size());
    if (usable == 0) return false;
    // Buffers for every reader, and the last for the screen's thread reading ahead.
    while (queue.Buffers.size() < usable + 1) queue.Buffers.push_back(std::make_unique<ScanBuffers>());
    return StartThreads(queue.Threads, usable, [&queue](unsigned number) { ReaderBody(queue, number); }) != 0;
}

void StopReaderThreads(ReaderQueue& queue) {
    queue.Stop.store(true);
    queue.ReadersWake.WakeAll();
    for (FileSlot& slot : queue.Slots) slot.Room.WakeAll();
    JoinThreads(queue.Threads);
}

}  // namespace gx
