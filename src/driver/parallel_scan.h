#pragma once
// Reading ahead of the screen on other threads. The walk queues every file it would
// scan; reader threads open, read and search the queued files in rooms of their own and
// record what each scan tells; this thread shows every file's record in the walk's
// order, through the same screen calls as a scan on this thread, so that the rows, the
// progress text, the pauses, Esc and the counts are those of the one-thread search.
// Work ahead is bounded: at most 64 files are queued, and a reader whose file holds
// 16 KB of matches not yet shown waits. Readers write nothing; what they hold is
// dropped at Esc, and Ctrl-Break ends the program at once as ever.

#include <string_view>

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
/// Starts threads readers for the run's settings when threads > 1, a match string is
/// set and the host can read files on other threads; false leaves the search here.
bool StartReaders(unsigned threads);
/// While readers run: queues the file name (however long when longName) behind those
/// queued before, first showing the oldest when the queue is full; false when no
/// readers run, and the caller scans it itself.
bool QueueForReaders(std::string_view name, bool longName);
/// Lets the readers take the files queued so far; the walk calls it at the end of each
/// directory's files (files are handed over in batches, which costs fewer wake-ups).
void HandQueuedToReaders();
/// Shows every file still queued, in order, and stops the readers; after Esc the files
/// not yet shown are dropped.
void FinishReaders();

}  // namespace gx
