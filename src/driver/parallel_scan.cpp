// The readers and the queue they share with the screen's thread.
//
// The queue is a ring of 64 slots, and three counts that only grow say where it stands:
// the files queued by the screen's thread, those handed over to the readers, and those
// the readers claimed. A file's record is a run of events in its slot's ring of bytes:
// counts of lines, and matches with what is shown and reported of them. Its reader
// writes events ahead of what it committed and commits them with one store; the
// screen's thread shows what is committed and marks it taken with another, so neither
// waits for the other while there is room and something to show. A reader whose file
// holds 16 KB not yet shown waits. A match is committed as it is found, for the screen
// shows it and may pause there; lines are committed every 128 counts of them. Beside the
// record the reader keeps the count of the lines it has passed, committed or not: when
// the screen has waited a while for more of the record, it shows that count's progress,
// so that a long file's number still grows on the screen while it is read, also where
// nothing more comes for a long time (a last line without an end read on and on).
//
// A hand-off costs most when it puts a thread to sleep and wakes it again: a thread
// with nothing to do spins a while before it sleeps, and whoever makes work for a
// sleeping thread wakes it under the lock, which only sleeping threads wait on.
#include "driver/parallel_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/dos_services.h"
#include "driver/file_record.h"
#include "driver/file_scan.h"
#include "driver/search_state.h"
#include "platform/posix/background_threads.h"
#include "platform/program.h"

namespace gx {

namespace {

constexpr std::size_t SlotCount = 64;           // files queued ahead of the screen at most
constexpr std::uint32_t CountsPerCommit = 128;  // line counts between two progress commits
constexpr std::uint64_t QueueBatch = 16;        // files handed to the readers at once
constexpr unsigned ReaderLimit = 64;
constexpr std::uint64_t NoFile = ~std::uint64_t{0};
// How long a sleeping thread sleeps at most: the screen's thread then tends the screen
// and looks for Ctrl-Break, as it would at a block read of its own.
constexpr auto TendInterval = std::chrono::milliseconds(20);
// A read ahead on the screen's thread that is given up once the screen could go on.
constexpr auto LongReadAhead = std::chrono::milliseconds(20);

// A file's state: open, and whole (its record complete, or no record: not opened).
constexpr std::uint8_t FileOpened = 1;
constexpr std::uint8_t FileDone = 2;
constexpr std::uint8_t FileAgain = 4;  // with FileDone: no record; read again at its turn

struct FileSlot {
    // Set by the screen's thread before the file is handed over.
    HostPathText Name;
    HostPathText Ready;  // what its reader opens; empty: opened here, at its turn
    bool LongName = false;
    std::atomic<std::uint8_t> State{0};        // set by its reader
    std::atomic<std::uint64_t> Committed{0};   // bytes of the record committed, by its reader
    std::atomic<std::uint64_t> Taken{0};       // bytes of the record shown, by the screen's thread
    std::atomic<std::uint64_t> Counted{0};     // lines its reader passed, in the record or not yet
    unsigned char Events[RecordRoom];           // the record: byte n at n % RecordRoom
};

struct ReaderShare {
    std::array<FileSlot, SlotCount> Slots;
    std::uint64_t Shown = 0;                   // the next file to show (the screen's thread)
    std::uint64_t Queued = 0;                  // files queued (the screen's thread)
    std::atomic<std::uint64_t> HandedOver{0};  // files the readers may claim
    std::atomic<std::uint64_t> Claimed{0};     // the next file a reader claims
    std::atomic<bool> Stop{false};
    // Sleeping and waking.
    std::mutex Lock;
    std::condition_variable ReadersWake;  // files handed over, or stop
    std::condition_variable RoomWake;     // a record taken, or stop
    std::condition_variable ScreenWake;   // the file the screen waits for changed
    std::atomic<unsigned> IdleReaders{0};
    std::atomic<unsigned> RoomWaiters{0};
    std::atomic<std::uint64_t> ScreenWaitsFor{NoFile};
    // The run.
    bool Running = false;
    ScanPatterns Patterns;
    ThreadGroup Threads;
    DosReaderThreads* ReadersHost = nullptr;
    std::vector<ThreadFileReader*> Readers;
    std::vector<std::unique_ptr<ScanRoom>> Rooms;
};

// Never destroyed: a reader may still be reading when Ctrl-Break ends the program.
ReaderShare& Share() {
    static auto* share = new ReaderShare;
    return *share;
}

FileSlot& SlotOf(std::uint64_t index) { return Share().Slots[index % SlotCount]; }

// Wakes the screen's thread when it sleeps on file index; called after every store
// the screen's thread may be waiting for.
void WakeScreenFor(ReaderShare& share, std::uint64_t index) {
    if (share.ScreenWaitsFor.load() != index) return;
    std::lock_guard lock(share.Lock);
    share.ScreenWake.notify_one();
}

// What the screen's thread waits for while it reads another file ahead.
class ScreenWait {
public:
    /// True once the file waited for has more to show, and the screen could go on.
    virtual bool CouldGoOn() const = 0;

protected:
    ~ScreenWait() = default;
};

template <typename Ready>
class ScreenWaitUntil final : public ScreenWait {
public:
    explicit ScreenWaitUntil(const Ready& ready) : IsReady(ready) {}
    bool CouldGoOn() const override { return IsReady(); }

private:
    const Ready& IsReady;
};

// What a reader's scan tells, written into its file's record.
class RecordedEvents final : public ScanEvents, private RecordWriter {
public:
    RecordedEvents(ReaderShare& share, std::uint64_t index)
        : RecordWriter(SlotOf(index).Events), Shared(share), Index(index), Slot(SlotOf(index)) {}
    // For the screen's own thread reading ahead: it cannot wait for room (it would wait
    // for itself), and it stops a long read once the screen could go on, so that the
    // screen is not held up; either gives the record up, and the file is read again at
    // its turn. A read given up is wasted, so a short one is read to its end.
    RecordedEvents(ReaderShare& share, std::uint64_t index, const ScreenWait& awaited)
        : RecordWriter(SlotOf(index).Events), Shared(share), Index(index), Slot(SlotOf(index)),
          Awaited(&awaited), Began(std::chrono::steady_clock::now()) {}

    // On the screen's thread: true, and the record given up, once the read has run long
    // and the screen could go on. Asked at every line count and every block read, so
    // that a line without end cannot hold the screen either.
    bool GiveUpNow() {
        if (Awaited == nullptr || GaveUp) return GaveUp;
        if (std::chrono::steady_clock::now() - Began > LongReadAhead && Awaited->CouldGoOn()) GaveUp = true;
        return GaveUp;
    }

    bool Lines(std::uint32_t count) override {
        if (GiveUpNow()) return false;
        CountLines(count);
        CountedLines += count;
        Slot.Counted.store(CountedLines, std::memory_order_release);
        if (++Counts == CountsPerCommit) {
            Counts = 0;
            if (!WriteCountedLines()) return false;
            Commit();
        }
        return !Shared.Stop.load(std::memory_order_relaxed);
    }

    bool Match(std::int32_t lineNumber, const Text& shown, std::string_view reported) override {
        if (!WriteMatch(lineNumber, shown, reported)) return false;
        Commit();
        return !Shared.Stop.load(std::memory_order_relaxed);
    }

    // Makes the record whole: the lines counted last, then the end. False when it was
    // given up instead, during the scan or for want of room for those lines; the file
    // must then be read again at its turn.
    [[nodiscard]] bool Finish() {
        if (GaveUp || !WriteCountedLines()) return false;
        Commit();
        Slot.State.store(FileOpened | FileDone);
        WakeScreenFor(Shared, Index);
        return true;
    }

private:
    void Commit() {
        Slot.Committed.store(Written());
        WakeScreenFor(Shared, Index);
    }

    // Waits until the record's bytes up to end fit beside those not yet shown; false
    // at a stop, and at once on the screen's thread, which would wait for itself.
    bool RoomUpTo(std::uint64_t end) override {
        const auto fits = [this, end] { return end - Slot.Taken.load() <= RecordRoom; };
        if (fits()) return true;
        if (Awaited != nullptr) {
            GaveUp = true;
            return false;
        }
        Commit();  // what is written can be shown, which makes the room
        Shared.RoomWaiters.fetch_add(1);
        {
            std::unique_lock lock(Shared.Lock);
            while (!Shared.Stop.load() && !fits()) Shared.RoomWake.wait_for(lock, TendInterval);
        }
        Shared.RoomWaiters.fetch_sub(1);
        return !Shared.Stop.load();
    }

    ReaderShare& Shared;
    std::uint64_t Index;
    FileSlot& Slot;
    std::uint32_t Counts = 0;   // line counts since the last commit
    std::uint64_t CountedLines = 0;  // lines passed, as Slot.Counted tells them
    const ScreenWait* Awaited = nullptr;  // the screen's thread: what it waits for
    std::chrono::steady_clock::time_point Began;
    bool GaveUp = false;
};

// Wakes one sleeping reader, if one sleeps.
void WakeOneReader(ReaderShare& share) {
    if (share.IdleReaders.load() == 0) return;
    std::lock_guard lock(share.Lock);
    share.ReadersWake.notify_one();
}

// Opens, reads and searches file index in room, as its reader.
// Scans the file open in room into events' record, and closes it.
void RecordOpenFile(const ReaderShare& share, ScanRoom& room, RecordedEvents& events) {
    SetTextBuffer(room.Input, room.Block, ScanBlockBytes());
    ScanLines(room, share.Patterns, events);
    CloseTextInput(room.Input);
}

void ReadQueuedFile(ReaderShare& share, ScanRoom& room, ThreadFileReader& reader, std::uint64_t index) {
    FileSlot& slot = SlotOf(index);
    const bool opened = !slot.Ready.Empty() && OpenReadyTextInput(room.Input, reader, slot.Ready.View());
    slot.State.store(opened ? FileOpened : FileDone);
    WakeScreenFor(share, index);
    if (!opened) return;
    RecordedEvents events(share, index);
    RecordOpenFile(share, room, events);
    // A reader's record is given up only at a stop, when no one waits for it.
    (void)events.Finish();
}

// The host's reads of a file read ahead on the screen's thread, which end as a read
// error once that read is given up.
class ReadAheadReads final : public DosFileReader {
public:
    ReadAheadReads(DosFileReader& host, RecordedEvents& events) : Host(host), Events(events) {}
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        delivered = 0;
        return Events.GiveUpNow() ? DosReadFault : Host.ReadBlock(handle, buffer, size, delivered);
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        delivered = 0;
        return Events.GiveUpNow() ? DosReadFault : Host.ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return Host.CloseFile(handle); }

private:
    DosFileReader& Host;
    RecordedEvents& Events;
};

// The screen's thread, waiting for the reader of the file awaited, reads the next file
// no reader has claimed as a reader would, but through the host, whose block reads
// tend the screen and Ctrl-Break; false when there is none.
bool ReadAheadHere(ReaderShare& share, const ScreenWait& awaited) {
    std::uint64_t index = share.Claimed.load();
    if (index >= share.HandedOver.load() || !share.Claimed.compare_exchange_strong(index, index + 1)) return false;
    FileSlot& slot = SlotOf(index);
    ScanRoom& room = *share.Rooms.back();
    const bool opened = !slot.Ready.Empty() && OpenNamedInput(room.Input, slot.Name.View(), slot.LongName);
    if (!opened) {
        // Not ready for a reader, or not opened: it is left to its turn, as it would be.
        slot.State.store(slot.Ready.Empty() ? FileDone : FileDone | FileAgain);
        return true;
    }
    slot.State.store(FileOpened);
    RecordedEvents events(share, index, awaited);
    ReadAheadReads reads(*room.Input.Reader, events);
    room.Input.Reader = &reads;
    RecordOpenFile(share, room, events);
    if (!events.Finish()) slot.State.store(FileDone | FileAgain);
    return true;
}

void ReaderBody(unsigned number) {
    ReaderShare& share = Share();
    ScanRoom& room = *share.Rooms[number];
    ThreadFileReader& reader = *share.Readers[number];
    unsigned spins = 0;
    for (;;) {
        if (share.Stop.load()) return;  // at Esc, before any more is read
        std::uint64_t index = share.Claimed.load(std::memory_order_relaxed);
        const std::uint64_t handedOver = share.HandedOver.load();
        if (index < handedOver) {
            if (share.Claimed.compare_exchange_weak(index, index + 1)) {
                // More files than this one: a sleeping reader is woken for them, who
                // wakes the next in turn, so that the walk's thread wakes one at most.
                if (index + 1 < handedOver) WakeOneReader(share);
                ReadQueuedFile(share, room, reader, index);
                spins = 0;
            }
            continue;
        }
        if (++spins < SpinRounds()) {
            RelaxWhileSpinning(spins);
            continue;
        }
        share.IdleReaders.fetch_add(1);
        {
            std::unique_lock lock(share.Lock);
            while (!share.Stop.load() && share.Claimed.load() >= share.HandedOver.load())
                share.ReadersWake.wait(lock);
        }
        share.IdleReaders.fetch_sub(1);
        spins = 0;
    }
}

// Waits until ready() says file index has more to show: spinning a while, then
// sleeping, and between sleeps calling idle() and tending the screen and Ctrl-Break.
template <typename Ready, typename Idle>
void WaitForFile(ReaderShare& share, std::uint64_t index, Ready ready, Idle idle) {
    const ScreenWaitUntil<Ready> awaited(ready);
    while (!ready() && ReadAheadHere(share, awaited)) {}
    for (unsigned spin = 0, rounds = SpinRounds(); spin < rounds; ++spin) {
        if (ready()) return;
        RelaxWhileSpinning(spin);
    }
    for (;;) {
        {
            std::unique_lock lock(share.Lock);
            share.ScreenWaitsFor.store(index);
            if (!ready()) share.ScreenWake.wait_for(lock, TendInterval);
            share.ScreenWaitsFor.store(NoFile);
        }
        if (ready()) return;
        idle();
        TendScreenAndBreak();
    }
}

// The lines of a file's record that were shown: those of the events shown, and those
// its reader had counted beyond them when the screen waited.
struct ShownLines {
    std::uint64_t InEvents = 0;  // the lines of the events shown
    std::uint64_t Shown = 0;     // the lines passed to the screen, at least InEvents
};

// Passes the screen the lines up to total that it has not been passed yet.
void ShowLinesUpTo(std::uint64_t total, ShownLines& lines, ScreenEvents& screen) {
    while (lines.Shown < total) {
        const std::uint64_t step = std::min<std::uint64_t>(total - lines.Shown, UINT32_MAX);
        screen.Lines(static_cast<std::uint32_t>(step));
        lines.Shown += step;
    }
}

// Shows the events of slot's record from..to; false when Esc at a pause ended the file.
bool ShowEvents(const FileSlot& slot, std::uint64_t from, std::uint64_t to, ShownLines& lines,
                ScreenEvents& screen) {
    RecordEvent event;
    while (ReadRecordEvent(slot.Events, from, to, event)) {
        lines.InEvents += event.Lines;
        ShowLinesUpTo(lines.InEvents, lines, screen);
        if (event.IsMatch && !screen.Match(event.LineNumber, event.Shown, event.Reported)) return false;
    }
    return true;
}

// Claims file index, when no reader has, and scans it here with the screen at once:
// a reader-to-be would only be waited for.
bool ScanHereUnclaimed(ReaderShare& share, std::uint64_t index) {
    std::uint64_t unclaimed = index;
    if (!share.Claimed.compare_exchange_strong(unclaimed, index + 1)) return false;
    const FileSlot& slot = SlotOf(index);
    ScanFileHere(slot.Name.View(), slot.LongName);
    ++share.Shown;
    return true;
}

// Shows the record of the oldest file not yet shown, waiting for its reader as needed;
// one no reader has begun, or could be given, is scanned here.
void ShowNextFile() {
    ReaderShare& share = Share();
    const std::uint64_t index = share.Shown;
    if (ScanHereUnclaimed(share, index)) return;
    FileSlot& slot = SlotOf(index);
    // Even a file without a ready name waits for its reader to pass it, so that no
    // reader looks at the slot once it is used again.
    WaitForFile(share, index, [&slot] { return slot.State.load() != 0; }, [] {});
    if (slot.Ready.Empty() || (slot.State.load() & FileAgain) != 0) {
        ScanFileHere(slot.Name.View(), slot.LongName);
        ++share.Shown;
        return;
    }
    if ((slot.State.load() & FileOpened) == 0) {
        ++share.Shown;
        return;
    }
    BeginFileOnScreen(slot.Name.View());
    ScreenEvents screen(slot.Name.View());
    std::uint64_t taken = 0;
    ShownLines lines;
    // While the record has nothing more to show, the lines counted beyond it. The count
    // is read first: every match before the lines it counts is in the record by then,
    // so with nothing more committed none of them passes a match not yet shown.
    const auto showCountedLines = [&slot, &taken, &lines, &screen] {
        const std::uint64_t counted = slot.Counted.load(std::memory_order_acquire);
        if ((slot.State.load() & FileDone) == 0 && slot.Committed.load() == taken)
            ShowLinesUpTo(counted, lines, screen);
    };
    bool whole = true;
    for (;;) {
        WaitForFile(
            share, index,
            [&slot, taken] { return (slot.State.load() & FileDone) != 0 || slot.Committed.load() > taken; },
            showCountedLines);
        // Done first: once it is, what is committed is the whole record.
        const bool done = (slot.State.load() & FileDone) != 0;
        const std::uint64_t to = slot.Committed.load();
        const bool going = ShowEvents(slot, taken, to, lines, screen);
        taken = to;
        slot.Taken.store(taken);
        if (share.RoomWaiters.load() != 0) {
            std::lock_guard lock(share.Lock);
            share.RoomWake.notify_all();
        }
        TendScreenAndBreak();
        if (!going) {
            whole = false;  // Esc: the file is not counted, its lines and matches so far are
            break;
        }
        if (done) break;
    }
    EndFileOnScreen(whole);
    ++share.Shown;
}

// Shows the files at the head of the queue that their readers are done with.
void ShowDoneFiles() {
    ReaderShare& share = Share();
    while (share.Shown < share.HandedOver.load(std::memory_order_relaxed) && LastKey != EscKey &&
           (SlotOf(share.Shown).State.load() & FileDone) != 0)
        ShowNextFile();
}

// The threads that list directories ahead of the walk beside readers readers: the
// walk's own listing limits a search of many small files once four or more read them.
unsigned ListersFor(unsigned readers) {
    if (readers < 4) return 0;
    return readers < 8 ? 1 : 2;
}

void StopReaders() {
    ReaderShare& share = Share();
    {
        std::lock_guard lock(share.Lock);
        share.Stop.store(true);
        share.ReadersWake.notify_all();
        share.RoomWake.notify_all();
    }
    JoinThreads(share.Threads);
    if (share.ReadersHost != nullptr) share.ReadersHost->ListAhead(0);
    share.Running = false;
}

}  // namespace

ReaderThreadChoice ReaderThreadsWanted(std::string_view setting, unsigned processors) {
    const bool number = !setting.empty() && setting.find_first_not_of("0123456789") == std::string_view::npos;
    if (number) {
        // Read no further than the limit: a number too long for any integer is over it.
        unsigned wanted = 0;
        for (const char c : setting) {
            wanted = wanted * 10 + static_cast<unsigned>(c - '0');
            if (wanted > ReaderLimit) return {ReaderLimit, true};
        }
        return {wanted, false};
    }
    // Beside the walk's thread, as many readers as processors up to four; above that
    // three for every four: idle readers spin for the next file, and with every
    // processor spinning the walk, which feeds them all, was slowed by half.
    const unsigned wanted = processors <= 4 ? processors : std::max(4u, processors * 3 / 4);
    return {std::min(wanted, ReaderLimit), false};
}

bool StartReaders(unsigned threads) {
    ReaderShare& share = Share();
    if (threads <= 1 || SearchSettings.MatchString.Empty() || share.Running) return false;
    DosReaderThreads& host = ActiveReaderThreads();
    if (share.ReadersHost != &host) {
        share.Readers.clear();  // another host's readers are its own; they stay with it
        share.ReadersHost = &host;
    }
    while (share.Readers.size() < threads) {
        ThreadFileReader* reader = host.NewThreadReader();
        if (reader == nullptr) break;
        share.Readers.push_back(reader);
    }
    // A room for every reader, and the last one for the screen's thread reading ahead.
    while (share.Rooms.size() < share.Readers.size() + 1) share.Rooms.push_back(std::make_unique<ScanRoom>());
    const unsigned usable = std::min<unsigned>(threads, static_cast<unsigned>(share.Readers.size()));
    if (usable == 0) return false;
    share.Patterns = PrepareScanPatterns();
    share.Shown = share.Queued = 0;
    share.HandedOver.store(0);
    share.Claimed.store(0);
    share.Stop.store(false);
    const unsigned listers = SearchSettings.Subdirectories ? ListersFor(usable) : 0;
    share.Running = StartThreads(share.Threads, usable, ReaderBody) != 0;
    if (share.Running && listers != 0) host.ListAhead(listers);
    return share.Running;
}

bool QueueForReaders(std::string_view name, bool longName) {
    ReaderShare& share = Share();
    if (!share.Running) return false;
    if (share.Queued - share.Shown == SlotCount) {
        HandQueuedToReaders();  // which shows the files at the head that are done
        // The oldest is shown to make room only when that did not: past the queue's
        // last file lies a slot already shown, and after Esc nothing more is shown.
        if (share.Queued - share.Shown == SlotCount && LastKey != EscKey) ShowNextFile();
        if (LastKey == EscKey) return true;
    }
    FileSlot& slot = SlotOf(share.Queued);
    slot.Name.Assign(name);
    slot.LongName = longName;
    if (!ActiveReaderThreads().MakeReadyForReader(name, slot.Ready)) slot.Ready.Clear();
    slot.State.store(0, std::memory_order_relaxed);
    slot.Committed.store(0, std::memory_order_relaxed);
    slot.Taken.store(0, std::memory_order_relaxed);
    slot.Counted.store(0, std::memory_order_relaxed);
    ++share.Queued;
    if (share.Queued - share.HandedOver.load(std::memory_order_relaxed) >= QueueBatch) HandQueuedToReaders();
    return true;
}

void HandQueuedToReaders() {
    ReaderShare& share = Share();
    if (!share.Running) return;
    if (share.HandedOver.load(std::memory_order_relaxed) != share.Queued) {
        share.HandedOver.store(share.Queued);
        WakeOneReader(share);
    }
    ShowDoneFiles();
}

void FinishReaders() {
    ReaderShare& share = Share();
    if (!share.Running) return;
    if (LastKey != EscKey) HandQueuedToReaders();  // after Esc nothing more is read
    while (share.Shown < share.Queued && LastKey != EscKey) ShowNextFile();
    StopReaders();
}

}  // namespace gx
