#pragma once
// Reading ahead of the screen on other threads. The walk hands every file it would
// scan to this sink; reader threads open, read and search the queued files in buffers of
// their own and record what each scan tells (reader_pool.h); this thread shows every
// file's record in the walk's order, through the same screen's side of a file as a scan
// on this thread, so that the rows, the progress text, the pauses, Esc and the counts
// are those of the one-thread search. This sink alone waits for keys, at the pauses
// the records it shows lead to. Work ahead is bounded: at most 64 files are queued, and
// a reader whose file holds 16 KB of matches not yet shown waits once 6 MB of spare
// room is taken (reader_pool.h). Readers write
// nothing; what they hold is dropped at Esc, and Ctrl-Break ends the program at once as
// ever.

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "driver/file_scan.h"
#include "driver/file_sink.h"
#include "driver/presenter.h"

namespace gx {

/// The reader threads a run asks for, and whether its setting asked for more.
struct ReaderThreadChoice {
    unsigned Threads = 0;     ///< the reader threads wanted
    bool OverLimit = false;   ///< the setting named more than there can be: Threads is the most
};

/// The reader threads a run asks for: setting is GX_THREADS (digits: that number,
/// leading zeros and all, and 1 or 0 for none: the search stays on this thread; over
/// 64, however long: 64, said by OverLimit; empty, "all" or anything else: as many as
/// processors up to four, three for every four above), processors those the process
/// may use.
ReaderThreadChoice ReaderThreadsWanted(std::string_view setting, unsigned processors);

/// Files the walk finds before readers start: a search of fewer is done on this thread
/// alone, which ends it sooner than threads could be started for it.
inline constexpr unsigned ReadersStartAfter = 8;

struct ReaderQueue;
struct FileSlot;

/// The sink that searches the walk's files on reader threads ahead of the screen and
/// shows them in the walk's order through presenter. The main sequence keeps it in its
/// own frame, which the program's ends (std::exit) never unwind, so that a reader still
/// reading when Ctrl-Break ends the program finds its queue where it was.
class ReadersAhead final : public FileSink {
public:
    /// Starts threads readers, when threads > 1 and the host in use can read files on
    /// other threads, once the walk has found startAfter files (at most 64; 0: at once);
    /// Running() says whether they run. Until then the files wait, and at the end of each
    /// directory those waiting are scanned on this thread; the queue and the readers'
    /// buffers are made only as the readers start. With listAhead the host lists the
    /// walk's next directories ahead too, where that pays. setup must outlive the sink.
    ReadersAhead(unsigned threads, const ScanSetup& setup, Presenter& presenter, bool listAhead,
                 unsigned startAfter);
    /// Stops the readers if Finish did not.
    ~ReadersAhead();
    ReadersAhead(const ReadersAhead&) = delete;
    ReadersAhead& operator=(const ReadersAhead&) = delete;

    /// True while readers run: until Finish, and only when they started.
    bool Running() const { return IsRunning; }
    /// True while files go through the queue: readers run or may start.
    bool Queueing() const { return IsRunning || MayStart; }
    /// Queues the file behind those queued before, first showing the oldest when the
    /// queue is full.
    void Take(const FoundFile& file) override;
    /// Lets the readers take the files queued so far (files are handed over in batches,
    /// which costs fewer wake-ups), and shows those at the head that are done.
    void DirectoryDone() override;
    /// Shows every file queued before it, then says that the directory could not be
    /// listed; nothing after Esc.
    void DirectoryNotRead(std::string_view directory, std::uint16_t code) override;
    /// Shows every file still queued, in order, and stops the readers; after Esc the
    /// files not yet shown are dropped.
    void Finish() override;

private:
    void TakeBeforeStart(const FoundFile& file);
    void QueueFile(const FoundFile& file);
    void StartReaders();
    void HandOver(bool walkEnded);
    void ShowWaitingFilesHere();
    void ShowNextFile();
    void ShowRecord(std::uint64_t index);
    void ShowLinesOnlyRecord(FileSlot& slot);
    void EndShownRecord(ShownFile& screen, const FileSlot& slot, bool whole);
    void ShowDoneFiles();
    bool TakeHere(std::uint64_t index);
    void Stop();

    std::unique_ptr<ReaderQueue> Queue;  // made as the readers start
    std::vector<KeptFile> Waiting;       // before they start: room for startAfter, made at the first
    const ScanSetup& Setup;
    ScanHere Here;       // files read on this thread at their turn
    Presenter& Shows;
    std::chrono::steady_clock::time_point LastWake{};  // when this thread last woke a reader
    unsigned Wanted = 0;      // readers to start
    unsigned StartAfter = 0;  // files found before they start
    unsigned Found = 0;       // files found so far while they may start
    bool ListAhead = false;   // the host lists ahead once they run
    bool MayStart = false;    // readers are wanted and have not started, nor failed to
    bool IsRunning = false;
    bool ListingAhead = false;
};

/// The sinks a run may search with, and the one its settings choose: the names listed
/// without a match string; with one, the readers ahead of the screen when they start,
/// or else every file scanned here.
class SearchSinks {
public:
    /// Starts threads readers when they are wanted and can run, once the walk has found
    /// startAfter files (see ReadersAhead).
    SearchSinks(unsigned threads, const ScanSetup& setup, Presenter& presenter,
                unsigned startAfter = ReadersStartAfter);
    /// The sink the walk hands its files to.
    FileSink& Chosen();
    /// True while readers run.
    bool ReadersRunning() const { return Readers.has_value() && Readers->Running(); }

private:
    ListNames Names;
    ScanHere Here;
    std::optional<ReadersAhead> Readers;
};

}  // namespace gx
