#pragma once
// Inside the POSIX DOS host only: listing ahead. The walk lists a directory, searches its
// files, then goes into each subdirectory in name order, depth first; each listing costs
// an open, the reads of its entries and a stat of every subdirectory, all on the walk's
// thread. Listers on threads of their own read the subdirectories of every directory
// listed into listings of their own, in the order the walk will ask for them: a
// directory's subdirectories are asked for ahead of everything asked before them, as
// the walk goes into them first. A search of one of them takes its listing as read
// then: the same open flags, the same entries and kinds, the directory left open for its
// files. A lister that has listed a directory asks at once for its subdirectories, in
// their place behind it, so that the listers keep a depth-first walk of their own ahead
// of the walk's, rather than wait for the walk to come to each directory and ask. Asked
// for at most are 128 (fewer where the process may open few descriptors: each listed
// is held open); those the walk passed over (a search of a later one came first) are
// dropped. The listers also close the directories the walk is done with, a few at a
// time, which would cost the walk's thread a call each.

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/background_threads.h"
#include "platform/posix/posix_dos_listing.h"

namespace gx {

/// A directory asked for ahead, and what its lister read.
struct AheadListing {
    std::string DosDirectory;   ///< as the pattern of its search writes it, last '\' included
    std::string HostPath;       ///< its parent's path as opened, and its own name
    std::atomic<int> State{0};  ///< asked, being listed, listed or failed (an AheadState)
    bool Dropped = false;       ///< under the lock: nobody takes it; its lister gives it back
    int Fd = -1;                ///< the directory, left open once listed
    struct stat Info {};        ///< the directory, when Known
    bool Known = false;         ///< the host described the directory
    bool SubdirectoriesAsked = false;  ///< its lister asked for its subdirectories, set before State says listed
    Listing Whole;              ///< the names and kinds of every entry
};

/// The listers of one host and the directories asked of them.
class ListingAhead {
public:
    /// No listers yet.
    ListingAhead() = default;
    /// Stops the listers and gives back what they listed.
    ~ListingAhead();
    ListingAhead(const ListingAhead&) = delete;
    ListingAhead& operator=(const ListingAhead&) = delete;

    /// Starts threads listers unless they run (fewer when the host cannot make that many).
    void Start(unsigned threads);
    /// Stops the listers and drops what was listed ahead.
    void Stop();
    /// With on, the listers ask the host the kind of every entry, as the walk's own
    /// listing does where the directory gives none.
    void AskKindOfEveryEntry(bool on) { EveryEntryStated.store(on); }
    /// Asks for the subdirectories of the directory just listed into whole (written
    /// dosDirectory by its search, opened by the host path openedAs) that the walk will
    /// go into, ahead of everything asked for before.
    void AskForSubdirectories(std::string_view dosDirectory, const std::string& openedAs, const Listing& whole);
    /// The listing made ahead of dosDirectory once its lister is done, Listed() or not,
    /// to be given back; nullptr when there is none (not asked for, not yet begun), and
    /// the search reads the directory itself.
    AheadListing* Take(std::string_view dosDirectory);
    /// True when listing was read; false when its directory could not be opened.
    static bool Listed(const AheadListing& listing);
    /// True when listing's lister asked for its subdirectories itself, so that the
    /// search that took it asks for none.
    static bool SubdirectoriesAsked(const AheadListing& listing) { return listing.SubdirectoriesAsked; }
    /// How many directories the listers have listed so far, for tests.
    std::uint64_t ListedByListers() const { return ListedCount.load(); }
    /// Gives back a listing Take answered, and the directory done with (an open fd, or
    /// -1), which a lister closes.
    void GiveBack(AheadListing* listing, int doneWith = -1);

private:
    void ListerBody(unsigned number);
    void Release(AheadListing* listing);
    void Drop(AheadListing* listing);
    bool ListNow(AheadListing& listing, unsigned char* block);
    void WaitUntilListed(AheadListing& listing);
    void CloseDoneDirectories(std::unique_lock<std::mutex>& lock, std::vector<int>& closing);
    AheadListing* MadeFree();
    void AskBefore(std::list<AheadListing*>::iterator place, std::string_view dosDirectory,
                   const std::string& openedAs, std::string_view name);
    bool AskForListedSubdirectories(AheadListing& listed);

    std::mutex Lock;
    std::condition_variable ListersWake;  // asked for, or stop
    std::condition_variable ListedWake;   // listed, when a search waits
    std::list<AheadListing*> Order;       // asked for and not taken, in the walk's order
    std::atomic<unsigned> Unbegun{0};     // of those, the ones no lister has begun
    std::atomic<std::uint64_t> ListedCount{0};  // directories the listers listed
    std::vector<AheadListing*> Free;      // made and not asked for
    std::vector<int> DoneWith;            // directories the walk is done with, for a lister to close
    std::vector<std::unique_ptr<AheadListing>> Made;  // every listing made, in Order, Free or taken
    std::size_t Limit = 0;                // directories asked for at most, set at the start
    unsigned SleepingListers = 0;
    bool SearchWaits = false;
    bool Stopping = false;
    bool Running = false;
    std::atomic<bool> EveryEntryStated{false};  // a test's wish: kinds asked of the host
    ThreadGroup Threads;
    std::vector<std::unique_ptr<unsigned char[]>> Blocks;  // each lister's block of entries
};

}  // namespace gx
