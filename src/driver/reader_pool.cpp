// The readers. A hand-off costs most when it puts a thread to sleep and wakes it again,
// so files go over in batches and a reader done with a file claims the next one handed
// over without waking anyone; one with nothing to do spins a few microseconds and then
// sleeps in the kernel, for a spinning thread on a busy machine takes the CPU from the
// very thread it waits for. Whoever makes work for a sleeping thread moves on the signal
// it sleeps on.
#include "driver/reader_pool.h"

#include <algorithm>
#include <functional>

namespace gx {

namespace {

// How long after a wake-up the reader woken is counted awake before it runs: on an idle
// machine it runs within tens of microseconds.
constexpr std::int64_t WakeTrusted =
    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::microseconds(200)).count();
constexpr std::uint32_t CountsPerCommit = 128;  // line counts between two progress commits
constexpr std::uint64_t MatchBytesPerCommit = 2048;  // matches written that are committed at once
// How long a reader commits at block reads without waking the screen's thread for less
// than half its own room.
constexpr auto BlockReadWakeInterval = std::chrono::milliseconds(1);
// A read ahead on the screen's thread that is given up once the screen could go on.
constexpr auto LongReadAhead = std::chrono::milliseconds(20);

// Opens, reads and searches file index in buffers, as its reader.
void ReadQueuedFile(ReaderQueue& queue, ScanBuffers& buffers, ThreadFileReader& reader, std::uint64_t index) {
    FileSlot& slot = queue.Slot(index);
    if (slot.File.HostPath.Empty()) {
        slot.State.store(SlotState::ReadAgain);  // not for a reader: read at its turn
        WakeScreenFor(queue, index);
        return;
    }
    const bool opened = OpenReadyTextInput(buffers.Input, reader, slot.File.HostPath.View());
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

SpareChunkPool::SpareChunkPool() : Memory(new unsigned char[SpareChunks * ChunkBytes]) {
    Free.reserve(SpareChunks);
    for (std::size_t n = SpareChunks; n-- > 0;) Free.push_back(Memory.get() + n * ChunkBytes);
}

unsigned char* SpareChunkPool::Take(bool reserved) {
    const std::lock_guard<std::mutex> hold(Lock);
    if (Free.size() <= (reserved ? 0 : ShownFileSpares)) return nullptr;
    unsigned char* chunk = Free.back();
    Free.pop_back();
    return chunk;
}

std::size_t SpareChunkPool::Give(unsigned char* chunk) {
    const std::lock_guard<std::mutex> hold(Lock);
    Free.push_back(chunk);
    return Free.size();
}

bool SpareChunkPool::Holds(const unsigned char* chunk) const {
    const std::less_equal<const unsigned char*> before;
    return before(Memory.get(), chunk) && !before(Memory.get() + SpareChunks * ChunkBytes, chunk);
}

namespace {

// Spare chunks free for each reader woken to take them: woken for fewer, a reader would
// sleep again after a few, and each wake-up costs the screen's thread.
constexpr std::size_t SparesPerWake = 16;

// Wakes the readers of the first files queued after the one shown that sleep for a
// spare chunk, up to count of them: the file shown next gets them first.
void WakeSpareWaiters(ReaderQueue& queue, std::size_t count) {
    for (std::uint64_t index = queue.Shown + 1; index < queue.Queued && count != 0; ++index) {
        FileSlot& slot = queue.Slot(index);
        if (!slot.WantsSpare.exchange(false)) continue;
        slot.Room.WakeOne();
        --count;
    }
}

// Gives back the spare chunks of slot's record before chunk number end.
void FreeChunksBefore(ReaderQueue& queue, FileSlot& slot, std::uint64_t end) {
    std::size_t free = 0;
    for (; slot.ChunksFreed < end; ++slot.ChunksFreed) {
        unsigned char* chunk = slot.Chunks.Chunk[slot.ChunksFreed % ChunkTableSize];
        if (queue.Spares.Holds(chunk)) free = queue.Spares.Give(chunk);
    }
    if (free >= ShownFileSpares + SparesPerWake) WakeSpareWaiters(queue, (free - ShownFileSpares) / SparesPerWake);
}

}  // namespace

void FreeRecordChunks(ReaderQueue& queue, FileSlot& slot, std::uint64_t end) {
    FreeChunksBefore(queue, slot, (end + ChunkBytes - 1) / ChunkBytes);
}

void RecordTaken(ReaderQueue& queue, FileSlot& slot, std::uint64_t taken) {
    // Before the store: once its reader sees the room, it may place another chunk in the
    // table's entries of those shown.
    FreeChunksBefore(queue, slot, taken / ChunkBytes);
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
    slot.ChunksFreed = 0;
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
    : RecordWriter(queue.Slot(index).Chunks), Queue(queue), Index(index), Slot(queue.Slot(index)) {}

RecordedEvents::RecordedEvents(ReaderQueue& queue, std::uint64_t index, const ScreenWait& awaited)
    : RecordWriter(queue.Slot(index).Chunks), Queue(queue), Index(index), Slot(queue.Slot(index)),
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
        Commit(MuchToShow());
    }
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) {
    LinesOnly = false;
    if (!WriteMatch(lineNumber, shown, mark, reported)) return false;
    // Matches line after line are committed a few at a time: a commit for each would
    // wake the screen's thread for each.
    if (Written() - CommittedBytes >= MatchBytesPerCommit) {
        Commit(MuchToShow());
    }
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::NotSearched(std::int32_t lineNumber) {
    LinesOnly = false;
    if (!WriteNotSearched(lineNumber)) return false;
    Commit();
    return !Queue.Stop.load(std::memory_order_relaxed);
}

bool RecordedEvents::Finish() {
    if (GaveUp || !WriteCountedLines()) return false;
    Commit();
    Slot.LinesOnly = LinesOnly;
    Slot.State.store(SlotState::Whole);
    WakeScreenFor(Queue, Index);
    return true;
}

// The screen's thread is woken for the record only once half of the slot's own room
// waits to be shown: woken for every few matches, or for every block read, it would
// sleep again after each few, and each wake-up costs this reader, which the screen may
// be waiting for. What is committed meanwhile it sees within TendInterval, when it looks
// by itself, or at the next wake-up.
bool RecordedEvents::MuchToShow() const { return Written() - Slot.Taken.load() >= RecordCapacity / 2; }

void RecordedEvents::Commit(bool wakeScreen) {
    CommittedBytes = Written();
    Slot.Committed.store(CommittedBytes);
    if (Slot.Counted.load(std::memory_order_relaxed) != CountedLines)
        Slot.Counted.store(CountedLines, std::memory_order_release);
    if (wakeScreen) WakeScreenFor(Queue, Index);
}

bool RecordedEvents::PlaceChunk(std::uint64_t chunk) {
    const std::uint64_t taken = Slot.Taken.load();
    if (chunk - taken / ChunkBytes >= ChunkTableSize) return false;
    unsigned char* place = nullptr;
    for (std::size_t own = 0; own < OwnHeldUntil.size() && place == nullptr; ++own) {
        if (taken < OwnHeldUntil[own]) continue;
        place = Slot.Own + own * ChunkBytes;
        OwnHeldUntil[own] = (chunk + 1) * ChunkBytes;
    }
    // The screen's thread reading ahead keeps to the slot's own: it gives a record up
    // that fills them, for the screen is not to wait for a long read ahead.
    if (place == nullptr && Awaited == nullptr)
        place = Queue.Spares.Take(Queue.Showing.load(std::memory_order_relaxed) == Index);
    if (place == nullptr) return false;
    Slot.Chunks.Chunk[chunk % ChunkTableSize] = place;
    ChunksPlaced = chunk + 1;
    return true;
}

bool RecordedEvents::RoomUpTo(std::uint64_t) {
    const std::uint64_t chunk = Written() / ChunkBytes;
    if (chunk < ChunksPlaced || PlaceChunk(chunk)) return true;
    if (Awaited != nullptr) {
        GaveUp = true;
        return false;
    }
    Commit();  // what is written can be shown, which makes the room
    // The first of the slot's own chunks to be shown: the table's entry is free by then.
    const std::uint64_t wanted = std::max(std::min(OwnHeldUntil[0], OwnHeldUntil[1]),
                                          (chunk + 1 - std::min<std::uint64_t>(chunk + 1, ChunkTableSize)) * ChunkBytes);
    const auto shown = [this, wanted] { return Slot.Taken.load() >= wanted; };
    // Once the screen's thread shows this record, it makes room within microseconds.
    if (Slot.Taken.load() != 0 && SpinOnBusyPeer(shown)) return !Queue.Stop.load() && PlaceChunk(chunk);
    // Asleep, this reader is woken once one of its own chunks is free, not for every
    // piece the screen takes (each wake-up costs the screen's thread), or once a spare
    // chunk is given back.
    Slot.RoomWanted.store(wanted);
    for (;;) {
        // Said before the signal is read, and the signal read before the room, the stop
        // and the spare chunks: a change to any of them after this moves the signal on,
        // and the wait does not sleep past it.
        Slot.WantsSpare.store(true);
        const std::uint32_t seen = Slot.Room.Value();
        if (Queue.Stop.load()) break;
        if (PlaceChunk(chunk)) {
            Slot.WantsSpare.store(false);
            return true;
        }
        Slot.Room.Wait(seen);
    }
    Slot.WantsSpare.store(false);
    return false;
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
    if (Written() == CommittedBytes) return true;
    // A block read may take long (a disk, a network): what is written is not left
    // unseen for more than a moment before it.
    const auto now = std::chrono::steady_clock::now();
    const bool wake = MuchToShow() || now - LastScreenWake >= BlockReadWakeInterval;
    Commit(wake);
    if (wake) LastScreenWake = now;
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
    // A reader opens its files by their host paths and closes them itself, so it keeps a
    // table of open files of its own: every reader opening and closing small files, the
    // walk's thread and the listers contended for one lock in the kernel (a seventh of a
    // lister's time went in closes; 11% less CPU for a tree of small files without it).
    return StartThreads(queue.Threads, usable, [&queue](unsigned number) {
               KeepOwnOpenFiles();
               ReaderBody(queue, number);
           }) != 0;
}

void StopReaderThreads(ReaderQueue& queue) {
    queue.Stop.store(true);
    queue.ReadersWake.WakeAll();
    for (FileSlot& slot : queue.Slots) slot.Room.WakeAll();
    JoinThreads(queue.Threads);
}

}  // namespace gx
