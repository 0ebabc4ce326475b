// The ordered replay: the screen's thread shows each queued file's record in the walk's
// order, waiting for its reader as needed, and reads ahead itself while it waits.
#include "driver/parallel_scan.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "base/dos_services.h"
#include "driver/reader_pool.h"
#include "driver/search_state.h"
#include "platform/program.h"

namespace gx {

namespace {

constexpr std::uint64_t QueueBatch = 16;  // files handed to the readers at once
constexpr std::uint64_t WakeBatch = 16;   // files waiting that wake a reader when none is awake
constexpr auto WakeInterval = std::chrono::milliseconds(2);  // after which fewer do
constexpr unsigned ReaderLimit = 64;

template <typename Ready>
class ScreenWaitUntil final : public ScreenWait {
public:
    explicit ScreenWaitUntil(const Ready& ready) : IsReady(ready) {}
    bool CouldGoOn() const override { return IsReady(); }

private:
    const Ready& IsReady;
};

// The screen's thread, waiting for the reader of the file awaited, reads the next file
// no reader has claimed as a reader would, but through the host, whose block reads
// keep the screen up to date and Ctrl-Break; false when there is none.
bool ReadAheadHere(ReaderQueue& queue, const ScreenWait& awaited) {
    std::uint64_t index = queue.Claimed.load();
    if (index >= queue.HandedOver.load() || !queue.Claimed.compare_exchange_strong(index, index + 1)) return false;
    FileSlot& slot = queue.Slot(index);
    ScanBuffers& buffers = *queue.Buffers.back();
    if (slot.File.HostPath.Empty()) {
        slot.State.store(SlotState::ReadAgain);  // not for a reader: left to its turn
        return true;
    }
    if (!OpenNamedInput(buffers.Input, slot.File.Name.View(), slot.File.LongName)) {
        slot.ReadFailure = buffers.Input.Failure;  // said at its turn
        slot.State.store(SlotState::NotOpened);
        return true;
    }
    slot.State.store(SlotState::Reading);
    RecordedEvents events(queue, index, awaited);
    RecordOpenFile(queue, buffers, events);
    slot.ReadFailure = buffers.Input.Failure;
    // Given up, it goes back to the readers, who read it to its end at once where one
    // is free; failing that, it is read here at its turn.
    if (!events.Finish()) {
        events.FreeChunks();
        if (!GiveBackToReaders(queue, index)) slot.State.store(SlotState::ReadAgain);
    }
    return true;
}

// Waits until ready() says file index has more to show: spinning a few microseconds
// (some more with busy: its reader is seen writing the record), then without busy
// reading ahead the files no reader has claimed, then sleeping, and between sleeps
// calling idle() and keeping the screen up to date and Ctrl-Break.
template <typename Ready, typename Idle>
void WaitForFile(ReaderQueue& queue, std::uint64_t index, bool busy, Ready ready, Idle idle) {
    if (busy ? SpinOnBusyPeer(ready) : SpinBriefly(ready)) return;
    const ScreenWaitUntil<Ready> awaited(ready);
    while (!busy && !ready() && ReadAheadHere(queue, awaited)) {}
    for (;;) {
        // Said before the signal is read, and the signal read before ready() looks: a
        // reader's change after that moves the signal on, and the sleep ends with it.
        queue.ScreenWaitsFor.store(index);
        const std::uint32_t seen = queue.ScreenWake.Value();
        if (!ready()) queue.ScreenWake.WaitFor(seen, TendInterval);
        queue.ScreenWaitsFor.store(NoFile);
        if (ready()) return;
        idle();
        UpdateScreenAndCheckBreak();
    }
}

// The walk waits for the oldest file of a full queue: readers asleep while files wait
// unclaimed are woken now, all in one call where there is work for each, for this
// thread has nothing else to do, and a reader woken by another, one after the other,
// comes too late for a queue the walk fills in microseconds.
void WakeReadersForFullQueue(ReaderQueue& queue) {
    constexpr std::uint64_t WaitingPerReader = 4;
    const std::uint64_t idle = queue.IdleReaders.load();
    if (idle == 0) return;
    const std::uint64_t claimed = queue.Claimed.load();
    const std::uint64_t handedOver = queue.HandedOver.load();
    const std::uint64_t waiting = handedOver > claimed ? handedOver - claimed : 0;
    if (waiting >= idle * WaitingPerReader) {
        queue.ReadersWake.WakeAll();
    } else {
        WakeReadersForWork(queue, 1, false);
    }
}

// The lines of a file's record that were shown: those of the events shown, and those
// its reader had counted beyond them when the screen waited.
struct ShownLines {
    std::uint64_t InEvents = 0;  // the lines of the events shown
    std::uint64_t Shown = 0;     // the lines passed to the screen, at least InEvents
};

// Passes the screen the lines up to total that it has not been passed yet.
void ShowLinesUpTo(std::uint64_t total, ShownLines& lines, ShownFile& screen) {
    while (lines.Shown < total) {
        const std::uint64_t step = std::min<std::uint64_t>(total - lines.Shown, UINT32_MAX);
        screen.Lines(static_cast<std::uint32_t>(step));
        lines.Shown += step;
    }
}

// Shows the events of slot's record from..to; false when Esc at a pause ended the file.
// The room of the events shown goes back to the reader every few KB, so that it writes
// on while the rest is shown rather than wait for all of it.
bool ShowEvents(ReaderQueue& queue, FileSlot& slot, std::uint64_t from, std::uint64_t to, ShownLines& lines,
                ShownFile& screen) {
    constexpr std::uint64_t RoomGivenBack = RecordCapacity / 8;
    RecordEvent event;
    std::uint64_t given = from;
    while (ReadRecordEvent(slot.Chunks, from, to, event)) {
        lines.InEvents += event.Lines;
        ShowLinesUpTo(lines.InEvents, lines, screen);
        if (event.IsMatch && !screen.Match(event.LineNumber, event.Shown, event.Mark, event.Reported)) return false;
        if (event.IsNotSearched) screen.NotSearched(event.LineNumber);
        // Only once the event is shown: what it shows lies in the room given back.
        if (from - given >= RoomGivenBack && from < to) {
            RecordTaken(queue, slot, from);
            given = from;
        }
    }
    return true;
}

// The threads that list directories ahead of the walk beside the given number of
// readers, on the given number of processors: the walk's own listing limits a search of
// many small files once four or more read them. One keeps ahead of the walk of a tree of
// small directories; two or three ran no faster (0.051-0.052 s against 0.052 s), for the
// walk's thread then sets the pace. It walks ahead without a pause, so it needs a
// processor of its own: where the readers and the walk's thread take every one, it only
// takes turns with them (held to 4 processors, a tree of small files took 62 ms with it,
// 45 without).
unsigned ListersFor(unsigned readers, unsigned processors) { return readers < 4 || processors < readers + 2 ? 0 : 1; }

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
    // three for every four: the walk's thread feeds them all and limits a tree of
    // small files, so that more readers find no more to do, and where every line
    // matches more of them only fill records ahead of the screen.
    const unsigned wanted = processors <= 4 ? processors : std::max(4u, processors * 3 / 4);
    return {std::min(wanted, ReaderLimit), false};
}

ReadersAhead::ReadersAhead(unsigned threads, const ScanSetup& setup, Presenter& presenter, bool listAhead,
                           unsigned startAfter)
    : Setup(setup), Here(setup, presenter), Shows(presenter), Wanted(threads),
      StartAfter(std::min<unsigned>(startAfter, SlotCount)), ListAhead(listAhead), MayStart(threads > 1) {
    if (MayStart && StartAfter == 0) StartReaders();
}

ReadersAhead::~ReadersAhead() {
    if (IsRunning) Stop();
}

// Makes the queue, starts the readers and hands them every file waiting; when none can
// start, the files waiting are scanned here and the rest go straight to this thread's
// scan. The queue is made no sooner: a search of a handful of files never needs it.
void ReadersAhead::StartReaders() {
    MayStart = false;
    Queue = std::make_unique<ReaderQueue>(Setup);
    DosReaderThreads& host = ActiveReaderThreads();
    IsRunning = StartReaderThreads(*Queue, host, Wanted);
    if (!IsRunning) {
        Queue.reset();
        ShowWaitingFilesHere();
        return;
    }
    for (const KeptFile& file : Waiting) QueueFile(file.AsFound());
    Waiting = {};
    const unsigned listers =
        ListAhead ? ListersFor(static_cast<unsigned>(Queue->Readers.size()), UsableProcessors()) : 0;
    if (listers != 0) {
        host.ListAhead(listers);
        ListingAhead = true;
    }
    DirectoryDone();
}

// Before the readers start: scans every file waiting on this thread, in order, up to Esc
// (after which the rest are dropped).
void ReadersAhead::ShowWaitingFilesHere() {
    for (const KeptFile& file : Waiting) {
        if (LastKey == EscKey) break;
        Here.Take(file.AsFound());
    }
    Waiting.clear();
}

void ReadersAhead::Stop() {
    StopReaderThreads(*Queue);
    if (ListingAhead) ActiveReaderThreads().ListAhead(0);
    ListingAhead = false;
    IsRunning = false;
}

// True when file index is this thread's to scan: no reader has claimed it (a reader-to-
// be would only be waited for), or it was given back and no reader took it since.
bool ReadersAhead::TakeHere(std::uint64_t index) {
    ReaderQueue& queue = *Queue;
    std::uint64_t unclaimed = index;
    return queue.Claimed.compare_exchange_strong(unclaimed, index + 1) || TakeBackFromReaders(queue, index);
}

// Shows the record of the oldest file not yet shown, waiting for its reader as needed;
// one no reader has begun, or could be given, is scanned here.
void ReadersAhead::ShowNextFile() {
    ReaderQueue& queue = *Queue;
    const std::uint64_t index = queue.Shown;
    FileSlot& slot = queue.Slot(index);
    if (TakeHere(index)) {
        Here.Take(slot.File.AsFound());
    } else {
        // Even a file not for a reader waits for its reader to pass it, so that no
        // reader looks at the slot once it is used again.
        WaitForFile(queue, index, false, [&slot] { return slot.State.load() != SlotState::Waiting; }, [] {});
        const SlotState begun = slot.State.load();
        if (begun == SlotState::ReadAgain) {
            Here.Take(slot.File.AsFound());
        } else if (begun == SlotState::NotOpened) {
            TellFileNotRead(Shows, slot.File.AsFound(), slot.ReadFailure);  // at its turn, as one thread says it
        } else if (begun == SlotState::Whole && slot.LinesOnly) {
            ShowLinesOnlyRecord(slot);
        } else {
            ShowRecord(index);
        }
    }
    ++queue.Shown;
    queue.Showing.store(queue.Shown, std::memory_order_relaxed);
}

// Shows a whole record that holds lines and nothing else, most files' of a search, by
// the count of its lines: there is no event to read, nor room to give back to a reader.
void ReadersAhead::ShowLinesOnlyRecord(FileSlot& slot) {
    ShownFile screen(Shows, slot.File.AsFound());
    ShownLines lines;
    ShowLinesUpTo(slot.Counted.load(std::memory_order_acquire), lines, screen);
    FreeRecordChunks(*Queue, slot, slot.Committed.load());
    UpdateScreenAndCheckBreak();
    EndShownRecord(screen, slot, true);
}

// Ends the file of slot's record on the screen; whole: shown to its end, which then says
// a read that failed, as one thread says it after the lines it read.
void ReadersAhead::EndShownRecord(ShownFile& screen, const FileSlot& slot, bool whole) {
    screen.End(whole);
    if (whole && slot.ReadFailure != 0) TellFileNotRead(Shows, slot.File.AsFound(), slot.ReadFailure);
}

// Shows the record of file index as its reader writes it, to its end or to Esc.
void ReadersAhead::ShowRecord(std::uint64_t index) {
    ReaderQueue& queue = *Queue;
    FileSlot& slot = queue.Slot(index);
    ShownFile screen(Shows, slot.File.AsFound());
    std::uint64_t taken = 0;
    ShownLines lines;
    // While the record has nothing more to show, the lines counted beyond it. The count
    // is read first: every match before the lines it counts is in the record by then,
    // so with nothing more committed none of them passes a match not yet shown.
    const auto showCountedLines = [&slot, &taken, &lines, &screen] {
        const std::uint64_t counted = slot.Counted.load(std::memory_order_acquire);
        if (!IsSettled(slot.State.load()) && slot.Committed.load() == taken) ShowLinesUpTo(counted, lines, screen);
    };
    bool whole = true;
    for (;;) {
        // Once the record has begun, its reader is found writing more soon: a file read
        // ahead here then would be given up for it.
        WaitForFile(
            queue, index, taken != 0,
            [&slot, taken] { return IsSettled(slot.State.load()) || slot.Committed.load() > taken; },
            showCountedLines);
        // Settled first: once it is, what is committed is the whole record.
        const bool done = IsSettled(slot.State.load());
        const std::uint64_t to = slot.Committed.load();
        const bool going = ShowEvents(queue, slot, taken, to, lines, screen);
        taken = to;
        RecordTaken(queue, slot, taken);
        UpdateScreenAndCheckBreak();
        if (!going) {
            whole = false;  // Esc: the file is not counted, its lines and matches so far are
            break;
        }
        if (done) {
            FreeRecordChunks(queue, slot, taken);
            break;
        }
    }
    EndShownRecord(screen, slot, whole);
}

// Shows the files at the head of the queue that their readers are done with.
void ReadersAhead::ShowDoneFiles() {
    ReaderQueue& queue = *Queue;
    while (queue.Shown < queue.HandedOver.load(std::memory_order_relaxed) && LastKey != EscKey &&
           IsSettled(queue.Slot(queue.Shown).State.load()))
        ShowNextFile();
}

void ReadersAhead::Take(const FoundFile& file) {
    if (!IsRunning) {
        TakeBeforeStart(file);
        return;
    }
    ReaderQueue& queue = *Queue;
    if (queue.Queued - queue.Shown == SlotCount) {
        DirectoryDone();  // which shows the files at the head that are done
        // The oldest is shown to make room only when that did not: past the queue's
        // last file lies a slot already shown, and after Esc nothing more is shown.
        if (queue.Queued - queue.Shown == SlotCount && LastKey != EscKey) {
            WakeReadersForFullQueue(queue);
            ShowNextFile();
        }
        if (LastKey == EscKey) return;
    }
    QueueFile(file);
    if (queue.Queued - queue.HandedOver.load(std::memory_order_relaxed) >= QueueBatch) DirectoryDone();
}

// Before the readers run: the file waits, unless they will not start; after Esc it is
// dropped, as every file not yet shown is.
void ReadersAhead::TakeBeforeStart(const FoundFile& file) {
    if (!MayStart) {
        Here.Take(file);
        return;
    }
    if (LastKey == EscKey) return;
    if (Waiting.capacity() == 0) Waiting.reserve(StartAfter);  // never more: they start at that many
    Waiting.emplace_back().Keep(file);
    if (++Found >= StartAfter) StartReaders();
}

// Puts the file in the next slot of the queue, which has room.
void ReadersAhead::QueueFile(const FoundFile& file) {
    ReaderQueue& queue = *Queue;
    FileSlot& slot = queue.Slot(queue.Queued);
    slot.File.Keep(file);
    slot.State.store(SlotState::Waiting, std::memory_order_relaxed);
    slot.Committed.store(0, std::memory_order_relaxed);
    slot.Taken.store(0, std::memory_order_relaxed);
    slot.Counted.store(0, std::memory_order_relaxed);
    slot.RoomWanted.store(0, std::memory_order_relaxed);
    slot.WantsSpare.store(false, std::memory_order_relaxed);
    slot.ChunksFreed = 0;
    slot.LinesOnly = false;
    ++queue.Queued;
}

void ReadersAhead::DirectoryNotRead(std::string_view directory, std::uint16_t code) {
    // Said in the walk's order: after every file taken before it is shown.
    if (IsRunning) {
        DirectoryDone();
        while (Queue->Shown < Queue->Queued && LastKey != EscKey) ShowNextFile();
    }
    if (LastKey != EscKey) Here.DirectoryNotRead(directory, code);
}

void ReadersAhead::DirectoryDone() {
    if (!IsRunning) {
        ShowWaitingFilesHere();  // too few for readers so far
        return;
    }
    HandOver(false);
    ShowDoneFiles();
}

// Lets the readers take every file queued. This thread wakes a reader for them only
// when none is awake and a batch waits, when it woke none for a while (a slow walk, or
// readers held up by long files), and at the walk's end: each wake-up costs this
// thread, which limits a search of many small files; a reader awake wakes the next
// itself as it claims a file and sees many waiting, and a batch of small files is read
// by one reader sooner than the walk lists the next directory.
void ReadersAhead::HandOver(bool walkEnded) {
    ReaderQueue& queue = *Queue;
    if (queue.HandedOver.load(std::memory_order_relaxed) != queue.Queued) queue.HandedOver.store(queue.Queued);
    const auto now = std::chrono::steady_clock::now();
    const bool overdue = walkEnded || now - LastWake >= WakeInterval;
    if (!overdue && queue.IdleReaders.load() < queue.Readers.size()) return;
    if (WakeReadersForWork(queue, overdue ? 1 : WakeBatch, !overdue)) LastWake = now;
}

void ReadersAhead::Finish() {
    if (!IsRunning) {
        ShowWaitingFilesHere();
        return;
    }
    ReaderQueue& queue = *Queue;
    if (LastKey != EscKey) {  // after Esc nothing more is read
        HandOver(true);
        ShowDoneFiles();
    }
    while (queue.Shown < queue.Queued && LastKey != EscKey) ShowNextFile();
    Stop();
}

SearchSinks::SearchSinks(unsigned threads, const ScanSetup& setup, Presenter& presenter, unsigned startAfter)
    : Names(presenter), Here(setup, presenter) {
    if (!SearchSettings.MatchString.Empty())
        Readers.emplace(threads, setup, presenter, SearchSettings.Subdirectories, startAfter);
}

FileSink& SearchSinks::Chosen() {
    if (SearchSettings.MatchString.Empty()) return Names;
    if (Readers.has_value() && Readers->Queueing()) return *Readers;
    return Here;
}

}  // namespace gx
