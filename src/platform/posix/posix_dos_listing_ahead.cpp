// Listing ahead on a POSIX host: listers on threads of their own read the directories
// the walk will search next (see posix_dos_listing_ahead.h).

#include "platform/posix/posix_dos_listing_ahead.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace gx {

namespace {

constexpr std::size_t AheadLimit = 128;  // directories asked for and not yet taken
constexpr std::size_t LeastAheadLimit = 8;  // however few descriptors the process may open
constexpr auto AheadWaitInterval = std::chrono::milliseconds(20);
constexpr int WakingDirectories = 4;  // directories asked for that wake a lister when all sleep
constexpr std::size_t DoneWithPart = 8;  // of the directories asked for at most, those left open for a lister to close

enum AheadState : int { AheadAsked, AheadBusy, AheadListed, AheadFailed };

// True for an entry the walk goes into: a directory, not hidden.
bool IsWalkedSubdirectory(const ListingEntry& entry) {
    return (entry.Attribute & AttrDirectory) != 0 && (entry.Attribute & AttrHidden) == 0;
}

// The directories asked for at most: each listed is held open until the walk takes it,
// so no more than a quarter of the descriptors the process may open, lest the walk
// find none left for its own.
std::size_t ListingsAheadLimit() {
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return AheadLimit;
    return std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur / 4), LeastAheadLimit, AheadLimit);
}

}  // namespace

ListingAhead::~ListingAhead() { Stop(); }

void ListingAhead::Start(unsigned threads) {
    if (Running) return;
    Limit = ListingsAheadLimit();
    while (Blocks.size() < threads) Blocks.push_back(std::make_unique<unsigned char[]>(DirectoryBlockSize));
    Stopping = false;
    Running = true;  // before the listers run: they look at nothing else first
    Running = StartThreads(Threads, threads, [this](unsigned number) { ListerBody(number); }) != 0;
}

// Gives listing back to be asked for again; under the lock.
void ListingAhead::Release(AheadListing* listing) {
    if (listing->Fd >= 0) close(listing->Fd);
    listing->Fd = -1;
    listing->Dropped = false;
    listing->SubdirectoriesAsked = false;
    listing->State.store(AheadAsked);
    listing->Whole.Entries.clear();
    listing->Whole.Names.clear();
    Free.push_back(listing);
}

// Drops a listing no search will take; under the lock. One being listed is given back
// by its lister.
void ListingAhead::Drop(AheadListing* listing) {
    const int state = listing->State.load();
    if (state == AheadBusy) {
        listing->Dropped = true;
        return;
    }
    if (state == AheadAsked) Unbegun.fetch_sub(1);
    Release(listing);
}

// Lists listing's directory, as a lister; false when it cannot be opened.
bool ListingAhead::ListNow(AheadListing& listing, unsigned char* block) {
    listing.Fd = open(listing.HostPath.c_str(), DirectoryOpenFlags);
    if (listing.Fd < 0) return false;
    ReadWholeDirectory(listing.Fd, listing.Whole, block, DirectoryBlockSize, listing.Info, listing.Known,
                       EveryEntryStated.load());
    ListedCount.fetch_add(1);
    return true;
}

// Closes the directories the walk is done with, outside the lock, through closing, the
// lister's own: another lister may take the next ones meanwhile; under the lock.
void ListingAhead::CloseDoneDirectories(std::unique_lock<std::mutex>& lock, std::vector<int>& closing) {
    if (DoneWith.empty()) return;
    closing.swap(DoneWith);
    lock.unlock();
    for (const int fd : closing) close(fd);
    closing.clear();
    lock.lock();
}

void ListingAhead::ListerBody(unsigned number) {
    unsigned char* block = Blocks[number].get();
    std::vector<int> closing;
    closing.reserve(Limit / DoneWithPart);  // as many as the walk leaves to the listers
    std::unique_lock lock(Lock);
    for (;;) {
        if (Stopping) return;
        CloseDoneDirectories(lock, closing);
        AheadListing* next = nullptr;
        for (AheadListing* listing : Order)
            if (listing->State.load() == AheadAsked) {
                next = listing;
                break;
            }
        if (next == nullptr) {
            // Spins a while for the next directory, then sleeps until one is asked for.
            lock.unlock();
            for (unsigned spin = 0, rounds = SpinRounds(); spin < rounds && Unbegun.load() == 0; ++spin)
                RelaxWhileSpinning();
            lock.lock();
            if (Unbegun.load() != 0 || Stopping) continue;
            ++SleepingListers;
            ListersWake.wait(lock);
            --SleepingListers;
            continue;
        }
        Unbegun.fetch_sub(1);
        next->State.store(AheadBusy);
        lock.unlock();
        const bool listed = ListNow(*next, block);
        lock.lock();
        if (listed && !next->Dropped) next->SubdirectoriesAsked = AskForListedSubdirectories(*next);
        next->State.store(listed ? AheadListed : AheadFailed);
        if (next->Dropped) {
            Release(next);
        } else if (SearchWaits) {
            ListedWake.notify_all();
        }
    }
}

// A listing to ask for: a free one, or one made now; under the lock.
AheadListing* ListingAhead::MadeFree() {
    if (Free.empty()) return Made.emplace_back(std::make_unique<AheadListing>()).get();
    AheadListing* listing = Free.back();
    Free.pop_back();
    return listing;
}

// Asks for the subdirectory name of dosDirectory, opened as openedAs, in the walk's order
// just before place; under the lock.
void ListingAhead::AskBefore(std::list<AheadListing*>::iterator place, std::string_view dosDirectory,
                             const std::string& openedAs, std::string_view name) {
    AheadListing* listing = MadeFree();
    listing->DosDirectory.assign(dosDirectory);
    listing->DosDirectory.append(name);
    listing->DosDirectory.push_back('\\');
    listing->HostPath.assign(openedAs);
    if (listing->HostPath.back() != '/') listing->HostPath.push_back('/');
    listing->HostPath.append(name);
    Order.insert(place, listing);
    Unbegun.fetch_add(1);
}

// As the lister of listed, asks for its subdirectories in their place in the walk's
// order: all of them, or none when they would pass the limit (the search that takes it
// then asks for them); under the lock. True when it asked.
bool ListingAhead::AskForListedSubdirectories(AheadListing& listed) {
    const Listing& whole = listed.Whole;
    const auto count = static_cast<std::size_t>(
        std::count_if(whole.Entries.begin(), whole.Entries.end(), IsWalkedSubdirectory));
    if (Order.size() + count > Limit) return false;
    // Right behind it while the walk has not taken it; at the front once the walk has,
    // for it then waits for this very listing, and what it passed over was dropped.
    auto place = std::find(Order.begin(), Order.end(), &listed);
    place = place == Order.end() ? Order.begin() : std::next(place);
    for (const ListingEntry& entry : whole.Entries)
        if (IsWalkedSubdirectory(entry))
            AskBefore(place, listed.DosDirectory, listed.HostPath,
                      std::string_view(whole.Names.data() + entry.NameOffset, entry.NameLength));
    return true;
}

void ListingAhead::AskForSubdirectories(std::string_view dosDirectory, const std::string& openedAs,
                                        const Listing& whole) {
    if (!Running || openedAs.empty()) return;
    std::lock_guard lock(Lock);
    const auto front = Order.begin();
    bool asked = false;
    for (const ListingEntry& entry : whole.Entries) {
        if (!IsWalkedSubdirectory(entry)) continue;
        if (Order.size() >= Limit) break;
        AskBefore(front, dosDirectory, openedAs,
                  std::string_view(whole.Names.data() + entry.NameOffset, entry.NameLength));
        asked = true;
    }
    // A lister awake takes these when it is done; one is woken only when all sleep and a
    // few directories wait, for a wake-up costs this thread more than listing a small
    // directory, and the walk lists one itself that no lister has begun.
    if (asked && SleepingListers == Threads.Threads.size() && Unbegun.load() >= WakingDirectories)
        ListersWake.notify_one();
}

// Waits until listing, which a lister has, is listed or could not be.
void ListingAhead::WaitUntilListed(AheadListing& listing) {
    for (unsigned spin = 0; listing.State.load() == AheadBusy; ++spin) {
        if (spin < SpinRounds()) {
            RelaxWhileSpinning();
            continue;
        }
        std::unique_lock lock(Lock);
        SearchWaits = true;
        ListedWake.wait_for(lock, AheadWaitInterval, [&listing] { return listing.State.load() != AheadBusy; });
        SearchWaits = false;
    }
}

AheadListing* ListingAhead::Take(std::string_view dosDirectory) {
    if (!Running) return nullptr;
    AheadListing* listing = nullptr;
    {
        std::lock_guard lock(Lock);
        const auto found = std::find_if(Order.begin(), Order.end(),
                                        [dosDirectory](const AheadListing* a) { return a->DosDirectory == dosDirectory; });
        if (found == Order.end()) return nullptr;
        // The walk has passed over every directory asked for before this one.
        for (auto passed = Order.begin(); passed != found; passed = Order.erase(passed)) Drop(*passed);
        listing = *found;
        Order.erase(found);
        if (listing->State.load() == AheadAsked) {
            // Not begun: reading it here costs no more than waiting for a lister.
            Unbegun.fetch_sub(1);
            Release(listing);
            return nullptr;
        }
    }
    WaitUntilListed(*listing);
    return listing;
}

bool ListingAhead::Listed(const AheadListing& listing) { return listing.State.load() == AheadListed; }

void ListingAhead::GiveBack(AheadListing* listing, int doneWith) {
    {
        std::lock_guard lock(Lock);
        Release(listing);
        if (doneWith < 0) return;
        // Closed by a lister, unless too many wait for it: a lister asleep closes none.
        if (DoneWith.size() < Limit / DoneWithPart) {
            DoneWith.push_back(doneWith);
            return;
        }
    }
    close(doneWith);
}

void ListingAhead::Stop() {
    if (!Running) return;
    {
        std::lock_guard lock(Lock);
        Stopping = true;
        ListersWake.notify_all();
    }
    JoinThreads(Threads);
    std::lock_guard lock(Lock);
    for (AheadListing* listing : Order) Release(listing);
    Order.clear();
    for (const int fd : DoneWith) close(fd);
    DoneWith.clear();
    Unbegun.store(0);
    Running = false;
}

}  // namespace gx
