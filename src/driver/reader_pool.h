#pragma once
// The reader threads and the queue of files they share with the screen's thread.
//
// The queue is a ring of 64 slots, and three counts that only grow say where it stands:
// the files queued by the screen's thread, those handed over to the readers, and those
// the readers claimed. A file's record (file_record.h) lies in chunks: two of its slot's
// own, and spare ones that every file queued may take from one pool while it is free.
// Its reader writes events ahead of what it committed and commits them with one store;
// the screen's thread shows what is committed and marks it taken with another, so
// neither waits for the other while there is room and something to show. A reader ahead
// of the screen whose matches fill its own chunks reads on into spare ones, so that the
// files after the one shown are read while it is shown; one that finds none free sleeps
// until one of its own is shown or spare ones are given back, which wake the readers of
// the first files after the one shown that wait for them, one for every 16 free. A few
// spare chunks are kept for the reader of the file shown. Matches are committed 2 KB at
// a time, and every match written is committed before the next block is read, for the
// screen shows it and may pause there; lines are committed every 128 counts of them. A
// commit wakes the screen's thread only once half the slot's own room waits to be shown
// (a wake-up for each would cost the reader the screen waits for), or at a block read
// when it woke none for a millisecond; otherwise the screen sees it when it next looks
// by itself, within TendInterval. Beside the record the reader keeps the count of the
// lines it has passed, committed or not, so that a long file's number still grows on the
// screen while it is read.
//
// Each reader is handed the queue it serves, its buffers, the host's reader of its own and
// the run's scan setup, and reads nothing else.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/dos_services.h"
#include "driver/file_record.h"
#include "driver/file_scan.h"
#include "platform/posix/background_threads.h"

namespace gx {

/// Files queued ahead of the screen at most.
inline constexpr std::size_t SlotCount = 64;
/// No file: the screen's thread waits for none.
inline constexpr std::uint64_t NoFile = ~std::uint64_t{0};
/// How long the screen's thread sleeps at most: it then keeps the screen up to date and
/// looks for Ctrl-Break, as it would at a block read of its own.
inline constexpr auto TendInterval = std::chrono::milliseconds(20);

/// Chunks of records the files queued may take beyond their own, together: 6 MB, which
/// hold the matches of a few large files ahead of the one shown (one record takes at
/// most ChunkTableSize chunks).
inline constexpr std::size_t SpareChunks = 768;
/// Of those, the chunks kept for the reader of the file shown: the screen's thread waits
/// for that one, which would otherwise write into its own two chunks alone, and sleep and
/// be woken for every one shown.
inline constexpr std::size_t ShownFileSpares = 64;

/// The spare chunks of records, allocated once and touched only as they are used.
class SpareChunkPool {
public:
    SpareChunkPool();
    /// A free chunk, or nullptr when none is; with reserved false, nullptr too when no
    /// more than the chunks kept for the file shown are free.
    unsigned char* Take(bool reserved);
    /// Gives a chunk taken back; answers how many are free then.
    std::size_t Give(unsigned char* chunk);
    /// True when chunk is one of the pool's.
    bool Holds(const unsigned char* chunk) const;

private:
    std::unique_ptr<unsigned char[]> Memory;
    std::mutex Lock;
    std::vector<unsigned char*> Free;  // the last given back first: its memory is in use
};

/// Where a queued file stands.
enum class SlotState : std::uint8_t {
    Waiting,    ///< no reader has begun it
    Reading,    ///< opened by its reader: its record grows
    Whole,      ///< read to its end or stopped by its scan: the record is complete
    NotOpened,  ///< its reader could not open it: nothing to show, ReadFailure says why
    ReadAgain,  ///< not for a reader, or its record given up: read on the screen's thread at its turn
};

/// True once the slot's file will change no more: its record, if any, is complete.
inline bool IsSettled(SlotState state) { return state != SlotState::Waiting && state != SlotState::Reading; }

/// One queued file.
struct FileSlot {
    /// Set by the screen's thread before the file is handed over. Its reader opens
    /// File.HostPath; without one (standard input among them) it is opened on the
    /// screen's thread at its turn.
    KeptFile File;
    std::atomic<SlotState> State{SlotState::Waiting};  ///< set by whoever claimed it
    // Each count on a cache line of its own: one thread writes it, line after line.
    alignas(64) std::atomic<std::uint64_t> Committed{0};  ///< bytes of the record committed, by its reader
    alignas(64) std::atomic<std::uint64_t> Taken{0};      ///< bytes of the record shown, by the screen's thread
    alignas(64) std::atomic<std::uint64_t> Counted{0};    ///< lines its reader passed, in the record or not yet
    std::uint16_t ReadFailure = 0;  ///< the DOS code of an open or block read that failed, set before the state that tells it
    bool LinesOnly = false;  ///< a whole record holds lines and nothing else, set before the state that tells it
    WakeSignal Room;                          ///< its reader sleeps on it for room; moved on as the record is taken
    std::atomic<std::uint64_t> RoomWanted{0}; ///< the bytes taken that wake that reader
    std::atomic<bool> WantsSpare{false};  ///< its reader sleeps on Room for a spare chunk too
    RecordChunks Chunks;             ///< where the record lies: the slot's own chunks and spare ones
    std::uint64_t ChunksFreed = 0;   ///< chunks of the record shown, their spares given back (the screen's thread)
    unsigned char Own[RecordCapacity];  ///< the slot's own two chunks
};

/// The queue, the readers' buffers and how they sleep and wake: one for a run with readers.
struct ReaderQueue {
    explicit ReaderQueue(const ScanSetup& setup) : Setup(setup) {}

    FileSlot& Slot(std::uint64_t index) { return Slots[index % SlotCount]; }

    const ScanSetup Setup;                     ///< the run's, as every scan takes it
    std::array<FileSlot, SlotCount> Slots;
    SpareChunkPool Spares;
    std::uint64_t Shown = 0;                   ///< the next file to show (the screen's thread)
    std::atomic<std::uint64_t> Showing{0};     ///< the same, for the readers
    std::uint64_t Queued = 0;                  ///< files queued (the screen's thread)
    std::atomic<std::uint64_t> HandedOver{0};  ///< files the readers may claim
    std::atomic<std::uint64_t> Claimed{0};     ///< the next file to be claimed
    std::atomic<bool> Stop{false};
    // Sleeping and waking, without a lock: a thread woken never waits for another.
    WakeSignal ScreenWake;                ///< the file the screen waits for changed
    WakeSignal ReadersWake;               ///< files handed over, or stop
    std::atomic<unsigned> IdleReaders{0};    ///< readers asleep or about to sleep
    std::atomic<unsigned> WakingReaders{0};  ///< of those, the ones a wake-up is on its way to
    std::atomic<std::int64_t> LastReaderWake{0};  ///< when a reader was last woken, in steady clock ticks
    std::atomic<std::uint64_t> Returned{NoFile};  ///< a file the screen's thread gave back, for the next free reader
    std::atomic<std::uint64_t> ScreenWaitsFor{NoFile};
    // The readers.
    std::vector<ThreadFileReader*> Readers;       ///< the host's, one a reader
    std::vector<std::unique_ptr<ScanBuffers>> Buffers; ///< one a reader, and the last for the screen's thread
    ThreadGroup Threads;
};

/// Wakes the screen's thread when it sleeps on file index; called after every store
/// the screen's thread may be waiting for.
void WakeScreenFor(ReaderQueue& queue, std::uint64_t index);
/// Wakes one sleeping reader, if one sleeps.
void WakeOneReader(ReaderQueue& queue);
/// Wakes one sleeping reader when the readers awake are too few for the files handed
/// over and not yet claimed: none is awake and least such files wait, or more than four
/// wait for each one awake; true when it woke one. A wake-up costs the waker dearly (on
/// a virtual machine most of all), so the readers awake take a batch of small files
/// among them, and more wake as work piles up.
/// trustWaking: the readers a wake-up is on its way to count as awake.
bool WakeReadersForWork(ReaderQueue& queue, std::uint64_t least, bool trustWaking = true);
/// Marks slot's record shown up to taken, gives back the spare chunks wholly shown, and
/// wakes its reader if it waits for that room (that reader alone: the others wait for
/// records of their own).
void RecordTaken(ReaderQueue& queue, FileSlot& slot, std::uint64_t taken);
/// Gives back the spare chunks of slot's record up to byte end, the chunk end falls in
/// too: for a record shown to its end or given up, which is read no more.
void FreeRecordChunks(ReaderQueue& queue, FileSlot& slot, std::uint64_t end);
/// Gives file index, which the screen's thread claimed and read ahead, back to the
/// readers with its record emptied, when none is given back already; false when one is.
bool GiveBackToReaders(ReaderQueue& queue, std::uint64_t index);
/// Takes file index back from the readers when none of them has taken it yet.
bool TakeBackFromReaders(ReaderQueue& queue, std::uint64_t index);

/// What the screen's thread waits for while it reads another file ahead.
class ScreenWait {
public:
    /// True once the file waited for has more to show, and the screen could go on.
    virtual bool CouldGoOn() const = 0;

protected:
    ~ScreenWait() = default;
};

/// What a scan tells, written into its file's record: by its reader, or by the screen's
/// thread reading ahead.
class RecordedEvents final : public ScanEvents, private RecordWriter {
public:
    /// A reader's: it waits for room while the screen shows the record.
    RecordedEvents(ReaderQueue& queue, std::uint64_t index);
    /// The screen's own thread reading ahead: it cannot wait for room (it would wait for
    /// itself), and it stops a long read once the screen could go on, so that the screen
    /// is not held up; either gives the record up, and the file is read again at its
    /// turn. A read given up is wasted, so a short one is read to its end.
    RecordedEvents(ReaderQueue& queue, std::uint64_t index, const ScreenWait& awaited);

    /// On the screen's thread: true, and the record given up, once the read has run long
    /// and the screen could go on. Asked at every line count and every block read, so
    /// that a line without end cannot hold the screen either.
    bool GiveUpNow();
    /// Before each block read: false, and the record given up, as GiveUpNow; otherwise
    /// the matches written are committed first.
    bool BeforeBlockRead();
    bool Lines(std::uint32_t count) override;
    bool Match(std::int32_t lineNumber, const Text& shown, ShownMark mark, std::string_view reported) override;
    bool NotSearched(std::int32_t lineNumber) override;
    /// Makes the record whole: the lines counted last, then the end. False when it was
    /// given up instead, during the scan or for want of room for those lines; the file
    /// must then be read again at its turn.
    [[nodiscard]] bool Finish();
    /// On the screen's thread, for a record given up: gives back its spare chunks.
    void FreeChunks() { FreeRecordChunks(Queue, Slot, Written()); }

private:
    // Makes what is written showable; wakeScreen: and wakes the screen's thread if it waits for it.
    void Commit(bool wakeScreen = true);
    // True when what waits to be shown is worth a wake-up of the screen's thread.
    bool MuchToShow() const;
    // Places the chunk the record's next bytes begin when they begin one, waiting for
    // the screen to show one of the slot's own where no spare is free; false at a stop,
    // and at once on the screen's thread, which would wait for itself.
    bool RoomUpTo(std::uint64_t end) override;
    // Places chunk number chunk: one of the slot's own that is shown, else a spare one;
    // false when none is free, or the table's entry for it is still in use.
    bool PlaceChunk(std::uint64_t chunk);

    ReaderQueue& Queue;
    std::uint64_t Index;
    FileSlot& Slot;
    std::uint32_t Counts = 0;         // line counts since the last commit
    std::uint64_t CountedLines = 0;   // lines passed, as Slot.Counted tells them
    std::uint64_t CommittedBytes = 0; // of the record, as Slot.Committed tells them
    std::uint64_t ChunksPlaced = 0;   // of the record
    std::array<std::uint64_t, 2> OwnHeldUntil{};  // the byte each own chunk holds the record to
    const ScreenWait* Awaited = nullptr;  // the screen's thread: what it waits for
    std::chrono::steady_clock::time_point Began;
    std::chrono::steady_clock::time_point LastScreenWake;  // by a commit at a block read
    bool GaveUp = false;
    bool LinesOnly = true;  // no match nor line not searched written
};

/// Scans the file open in room into events' record with the queue's setup, and closes it.
void RecordOpenFile(const ReaderQueue& queue, ScanBuffers& buffers, RecordedEvents& events);

/// Starts up to threads readers on the queue, each with the host's thread reader of its
/// number; false when none could start.
bool StartReaderThreads(ReaderQueue& queue, DosReaderThreads& host, unsigned threads);
/// Stops the readers (at once after what they are reading) and waits for them.
void StopReaderThreads(ReaderQueue& queue);

}  // namespace gx
