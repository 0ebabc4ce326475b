// Directory searches on a POSIX host.
//
// - A search lists its directory once, at find first: entries whose names fit the mask
//   (see MatchesDosMask), delivered in byte order of their names, so every run over the
//   same tree gives the same order. "." and ".." are not delivered; other names that
//   begin with '.' are, as hidden entries. Names holding '\', CR, LF, BS or BEL cannot
//   be written as DOS names and are passed over, files and directories alike: the text
//   stream would act on those bytes when the name is shown. Other bytes below 32 (ESC,
//   TAB...) show as their glyphs. Names are whole, up to 255 bytes.
// - The last listing read from a settled directory (unchanged for two seconds, as for
//   folding) is kept, and a search of the same directory with the same mask, the same
//   attributes and the same user that finds it still unchanged (same inode and
//   modification time) is given a copy instead of reading every entry again: the walk
//   lists each directory twice in a row, its files and then its subdirectories, and a
//   listing costs a stat of every entry. An entry made, removed or renamed changes the
//   directory and is seen; a change inside an entry after the listing (a file's size,
//   time or mode) is not.
// - A search with SearchNamesAndKinds among its attributes (the walk's) delivers the
//   same entries with their names and kinds but no read-only bit, time or size, and so
//   asks the host about no entry the directory gives as a regular file: only links (to
//   follow them), directories (a mount point is one whose device differs from its
//   directory's) and entries of no stated type. It reads the names and kinds of the
//   whole directory, whatever the mask, and keeps them when the directory is settled:
//   the next such search of the same directory, written the same way, asks the host
//   only whether it is still the same directory, unchanged, without opening it. What
//   that misses is what a kept listing misses: a change inside an entry.
// - When the program asks for it (ListAhead), listers on threads of their own read the
//   names and kinds of the subdirectories (not hidden) of every directory so listed,
//   in the order a depth-first walk asks for them, and a search of one of them takes
//   that listing as read then (see "Listing ahead" below).
// - Attributes: 16 for a directory, 32 for a regular file (a symbolic link to one
//   counts as one), plus 2 when the name begins with '.', plus 1 when the user may not
//   write it (decided from the mode bits, owner and groups; root may write anything).
//   FIFOs, sockets, devices and dangling links are not delivered, nor are symbolic
//   links to directories: /S would search a tree twice through them, or go round a
//   loop. A path as written may pass through links. A directory where one of the
//   kernel's pseudo file systems is mounted (proc, sysfs, devtmpfs...; see
//   kernel_file_systems.cpp) is not delivered by a listing of its parent either, so
//   a walk of the drive does not go into it; a pattern that names a directory inside
//   one lists it as any other. Entries are stat'ed as they stand, setting off no
//   automount. As on DOS, the attribute argument adds kinds of entry: directories
//   come only when it holds 16, hidden entries only when it holds 2; files come
//   always.
// - Size is that of the file in bytes (a directory's is 0); a size past 4 GiB - 1
//   reads as 4 GiB - 1. Time is the modification time in DOS packed form, local time,
//   date in the high 16 bits and time of day in the low 16, kept within 1980 to 2107.
// - A record keeps its own place: its HostSlot indexes one of the listings kept here,
//   which are reused (their buffers keep their room), so searches nest to any depth.
//   A listing is given back when its search runs out or when the record ends. A search
//   only ever fills its own record, so there is no transfer area to set again.

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/dos_mask.h"
#include "platform/posix/background_threads.h"
#include "platform/posix/kernel_file_systems.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_dos_paths.h"

namespace gx {

namespace {

constexpr std::size_t PatternLimit = 79;        // DOS passes at most this much of a pattern
constexpr std::size_t KeptListingLimit = 65536; // entries whose room a free listing keeps
// A directory listed for names and kinds, by the walk or ahead of it, is opened so.
constexpr int DirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;

// One entry of a listing; its name lies in the listing's name bytes.
struct ListingEntry {
    std::uint32_t NameOffset;
    std::uint16_t NameLength;
    std::uint8_t Attribute;
    std::uint32_t Time;
    std::uint32_t Size;
};

// The entries of one search, taken at find first; reused by later searches.
struct Listing {
    const SearchRecord* Owner = nullptr;  // the record whose search this is; null: free
    std::vector<ListingEntry> Entries;    // in byte order of the names
    std::vector<char> Names;              // every entry's name, one after another
    std::size_t Next = 0;                 // the entry the next find next delivers
};

// Who the user is, for the read-only bit; asked at the first find first of a process
// only: GX never changes its user or groups, and a child forked off (which may) asks
// again.
struct UserIdentity {
    uid_t User = 0;
    gid_t Group = 0;
    std::vector<gid_t> Groups;
};

// The last listing read from a settled directory, with what it was read for.
struct KeptListing {
    bool Valid = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    std::string Mask;
    std::uint8_t Attributes = 0;
    UserIdentity Identity;
    std::vector<ListingEntry> Entries;
    std::vector<char> Names;
};

// The names and kinds of every entry of the directory last listed for them, whatever
// the mask, in byte order of the names; Valid when it was settled, so that the next
// such search of the same directory, unchanged, is answered from it without opening it.
struct KeptNamesAndKinds {
    bool Valid = false;
    std::string DosDirectory;  // the directory as the pattern wrote it
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    Listing Whole;
};

std::vector<Listing> Listings;     // HostSlot indexes these
UserIdentity CurrentUser;          // read at the first find first
bool UserIdentityRead = false;     // CurrentUser holds this process's ids
bool ForkWatched = false;          // a forked child forgets them
KeptListing LastSettledListing;    // the last listing read from a settled directory
KeptNamesAndKinds LastNamesAndKinds;  // the names and kinds last read, whole
alignas(8) unsigned char DirectoryBlock[32768];  // the directory entries read at once
bool EveryEntryStated = false;     // a test's wish: kinds asked of the host, as for DT_UNKNOWN
void (*DirectorySearchHook)() = nullptr;  // start-up's wish at every find first

void ForgetUserIdentity() { UserIdentityRead = false; }

void ReadUserIdentity() {
    if (UserIdentityRead) return;
    if (!ForkWatched) ForkWatched = pthread_atfork(nullptr, nullptr, ForgetUserIdentity) == 0;
    UserIdentityRead = ForkWatched;
    CurrentUser.User = geteuid();
    CurrentUser.Group = getegid();
    CurrentUser.Groups.clear();
    if (CurrentUser.User == 0) return;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return;
    CurrentUser.Groups.resize(static_cast<std::size_t>(count));
    const int got = getgroups(count, CurrentUser.Groups.data());
    CurrentUser.Groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
}

bool UserMayWrite(const struct stat& info) {
    if (CurrentUser.User == 0) return true;
    if (info.st_uid == CurrentUser.User) return (info.st_mode & S_IWUSR) != 0;
    const bool member =
        info.st_gid == CurrentUser.Group ||
        std::find(CurrentUser.Groups.begin(), CurrentUser.Groups.end(), info.st_gid) !=
            CurrentUser.Groups.end();
    return (info.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

// The host time t as DOS packs it: date << 16 | time of day, local time.
std::uint32_t DosPackedTime(time_t t) {
    tm local{};
    if (localtime_r(&t, &local) == nullptr || local.tm_year < 80)
        return (1u << 5 | 1u) << 16;  // 1 January 1980, midnight
    if (local.tm_year > 207) return ((127u << 9 | 12u << 5 | 31u) << 16) | (23u << 11 | 59u << 5 | 29u);
    const std::uint32_t date = static_cast<std::uint32_t>(local.tm_year - 80) << 9 |
                               static_cast<std::uint32_t>(local.tm_mon + 1) << 5 |
                               static_cast<std::uint32_t>(local.tm_mday);
    const std::uint32_t seconds = static_cast<std::uint32_t>(std::min(local.tm_sec, 59));
    const std::uint32_t time = static_cast<std::uint32_t>(local.tm_hour) << 11 |
                               static_cast<std::uint32_t>(local.tm_min) << 5 | seconds / 2;
    return date << 16 | time;
}

// The listing record owns, or null.
Listing* ListingOf(const SearchRecord& record) {
    if (record.HostSlot < 0 || static_cast<std::size_t>(record.HostSlot) >= Listings.size())
        return nullptr;
    Listing& listing = Listings[static_cast<std::size_t>(record.HostSlot)];
    return listing.Owner == &record ? &listing : nullptr;
}

// A listing for record's new search: its own if it has one, else a free one.
Listing& TakeListing(SearchRecord& record) {
    Listing* listing = ListingOf(record);
    if (listing == nullptr) {
        std::size_t slot = 0;
        while (slot < Listings.size() && Listings[slot].Owner != nullptr) ++slot;
        if (slot == Listings.size()) Listings.emplace_back();
        record.HostSlot = static_cast<std::int32_t>(slot);
        listing = &Listings[slot];
        listing->Owner = &record;
    }
    listing->Entries.clear();
    listing->Names.clear();
    listing->Next = 0;
    return *listing;
}

// Gives record's listing back, if it has one.
void FreeListing(SearchRecord& record) {
    if (Listing* listing = ListingOf(record)) {
        listing->Owner = nullptr;
        listing->Entries.clear();
        listing->Names.clear();
        if (listing->Entries.capacity() > KeptListingLimit) {
            listing->Entries.shrink_to_fit();
            listing->Names.shrink_to_fit();
        }
    }
    record.HostSlot = -1;
}

// True when name can be shown and used as a DOS name: no '\', which would split it
// in two, and none of CR, LF, BS and BEL, which no DOS name holds and which the text
// stream acts on, so that showing the name would move the cursor or ring the bell.
// The other bytes below 32, ESC and TAB among them, show as their glyphs, so a file
// named with them is still searched.
bool CanBeDosName(const char* name, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        switch (name[i]) {
            case '\\':
            case '\r':
            case '\n':
            case '\b':
            case '\a': return false;
            default: break;
        }
    }
    return true;
}

// The kind of entry name of the open directory, which lies on device, as a listing
// delivers it: AttrDirectory, AttrArchive, or 0 for an entry not delivered. Asks the
// host for the entry as it stands (no stat here sets off an automount), and for what
// a link leads to.
std::uint8_t KindOfEntry(int directoryFd, dev_t device, const char* name, bool wantDirectories,
                         struct stat& info) {
    if (fstatat(directoryFd, name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) return 0;
    const bool link = S_ISLNK(info.st_mode);
    if (link && fstatat(directoryFd, name, &info, AT_NO_AUTOMOUNT) != 0) return 0;  // dangling
    if (S_ISREG(info.st_mode)) return AttrArchive;
    if (!S_ISDIR(info.st_mode)) return 0;
    // A link to a directory would have /S search a tree twice, or go round a loop.
    if (!wantDirectories || link) return 0;
    if (info.st_dev != device && IsKernelFileSystemMount(directoryFd, name)) return 0;
    return AttrDirectory;
}

// True when the entry name, of length bytes, is one no listing delivers whatever it is.
bool NeverDelivered(const char* name, std::size_t length) {
    if (name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'))) return true;
    return length > Text::MaxLength || !CanBeDosName(name, length);
}

bool IsSpecialType(unsigned char type) {
    return type == DT_FIFO || type == DT_SOCK || type == DT_CHR || type == DT_BLK;
}

void AppendEntry(Listing& listing, const char* name, std::size_t length, std::uint8_t attribute,
                 std::uint32_t time, std::uint32_t size) {
    listing.Entries.push_back({static_cast<std::uint32_t>(listing.Names.size()),
                               static_cast<std::uint16_t>(length), attribute, time, size});
    listing.Names.insert(listing.Names.end(), name, name + length);
}

// Adds the entry name of the open directory, which lies on device, to listing when it
// is to be delivered.
void AddListingEntry(Listing& listing, int directoryFd, dev_t device, const char* name,
                     unsigned char type, std::string_view mask, std::uint8_t attributes) {
    const std::size_t length = std::strlen(name);
    if (NeverDelivered(name, length)) return;
    const bool hidden = name[0] == '.';
    if (hidden && (attributes & AttrHidden) == 0) return;
    const bool wantDirectories = (attributes & AttrDirectory) != 0;
    if (type == DT_DIR && !wantDirectories) return;
    if (IsSpecialType(type)) return;
    if (!MatchesDosMask(mask, std::string_view(name, length))) return;
    struct stat info {};
    std::uint8_t attribute = KindOfEntry(directoryFd, device, name, wantDirectories, info);
    if (attribute == 0) return;
    std::uint32_t size = 0;
    if (attribute == AttrArchive)
        size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(info.st_size);
    if (hidden) attribute |= AttrHidden;
    if (!UserMayWrite(info)) attribute |= AttrReadOnly;
    AppendEntry(listing, name, length, attribute, DosPackedTime(info.st_mtime), size);
}

// Adds the entry name of the open directory, which lies on device, to the names and
// kinds of the whole directory when some search could deliver it: its kind comes from
// the directory entry, and the host is asked only about links, directories (a
// mount point is one whose device differs) and entries of no stated type.
void AddNameAndKind(Listing& whole, int directoryFd, dev_t device, const char* name,
                    unsigned char type) {
    const std::size_t length = std::strlen(name);
    if (NeverDelivered(name, length)) return;
    if (EveryEntryStated) type = DT_UNKNOWN;
    std::uint8_t attribute = AttrArchive;
    if (IsSpecialType(type)) return;
    if (type != DT_REG) {
        struct stat info {};
        attribute = KindOfEntry(directoryFd, device, name, true, info);
        if (attribute == 0) return;
    }
    if (name[0] == '.') attribute |= AttrHidden;
    AppendEntry(whole, name, length, attribute, 0, 0);
}

void SortListing(Listing& listing) {
    const char* names = listing.Names.data();
    std::sort(listing.Entries.begin(), listing.Entries.end(),
              [names](const ListingEntry& a, const ListingEntry& b) {
                  return std::string_view(names + a.NameOffset, a.NameLength) <
                         std::string_view(names + b.NameOffset, b.NameLength);
              });
}

// Puts the listing's next entry into record; DosNoMoreFiles (and the listing given
// back) when there is none.
std::uint16_t DeliverNext(Listing& listing, SearchRecord& record) {
    if (listing.Next >= listing.Entries.size()) {
        FreeListing(record);
        return DosNoMoreFiles;
    }
    const ListingEntry& entry = listing.Entries[listing.Next++];
    record.Attribute = entry.Attribute;
    record.Time = entry.Time;
    record.Size = entry.Size;
    record.Name.Assign(listing.Names.data() + entry.NameOffset, entry.NameLength);
    return 0;
}

bool SameIdentity(const UserIdentity& a, const UserIdentity& b) {
    return a.User == b.User && a.Group == b.Group && a.Groups == b.Groups;
}

// True when the kept listing was read from the directory described by info for this
// mask, these attributes and the current user, and the directory has not changed.
bool KeptListingFits(const struct stat& info, std::string_view mask, std::uint8_t attributes) {
    const KeptListing& kept = LastSettledListing;
    return kept.Valid && kept.Device == info.st_dev && kept.Inode == info.st_ino &&
           kept.Modified.tv_sec == info.st_mtim.tv_sec &&
           kept.Modified.tv_nsec == info.st_mtim.tv_nsec && kept.Attributes == attributes &&
           kept.Mask == mask && SameIdentity(kept.Identity, CurrentUser);
}

// Keeps listing, just read from the directory described by info, when the directory
// is settled and the listing is not too large to hold twice.
void KeepListing(const Listing& listing, const struct stat& info, std::string_view mask,
                 std::uint8_t attributes) {
    KeptListing& kept = LastSettledListing;
    kept.Valid = false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - info.st_mtim.tv_sec < SettledSeconds) return;
    if (listing.Entries.size() > KeptListingLimit) return;
    kept.Device = info.st_dev;
    kept.Inode = info.st_ino;
    kept.Modified = info.st_mtim;
    kept.Mask.assign(mask);
    kept.Attributes = attributes;
    kept.Identity = CurrentUser;
    kept.Entries = listing.Entries;
    kept.Names = listing.Names;
    kept.Valid = true;
}

// Fills listing with every entry of the open directory that the search delivers.
void ReadListing(Listing& listing, DIR* directory, std::string_view mask, std::uint8_t attributes) {
    const int fd = dirfd(directory);
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    if (known && KeptListingFits(info, mask, attributes)) {
        listing.Entries = LastSettledListing.Entries;
        listing.Names = LastSettledListing.Names;
        return;
    }
    while (const dirent* entry = readdir(directory))
        AddListingEntry(listing, fd, info.st_dev, entry->d_name, entry->d_type, mask, attributes);
    SortListing(listing);
    if (known) {
        KeepListing(listing, info, mask, attributes);
    } else {
        LastSettledListing.Valid = false;
    }
}

// The directory last listed for names and kinds stays open until the next is, so that
// the walk opens the files it found there by their names in it: the host then looks
// up one name instead of every directory of the path again.
struct ListedDirectory {
    int Fd = -1;
    std::string HostPath;  // as written: the path its files are named by
    std::string OpenedAs;  // the host path it was opened by
} LastListedDirectory;

std::uint64_t ListedDirectoriesOpened = 0;

void KeepListedDirectory(int fd, const std::string& hostPath, const std::string& openedAs) {
    ++ListedDirectoriesOpened;
    if (LastListedDirectory.Fd >= 0) close(LastListedDirectory.Fd);
    LastListedDirectory.Fd = fd;
    LastListedDirectory.HostPath = hostPath;
    LastListedDirectory.OpenedAs = openedAs;
}

// True when entry of whole is one a search for mask with these attributes delivers.
bool SearchDelivers(const Listing& whole, const ListingEntry& entry, std::string_view mask,
                    std::uint8_t attributes) {
    if ((entry.Attribute & AttrHidden) != 0 && (attributes & AttrHidden) == 0) return false;
    if ((entry.Attribute & AttrDirectory) != 0 && (attributes & AttrDirectory) == 0) return false;
    const std::string_view name(whole.Names.data() + entry.NameOffset, entry.NameLength);
    return MatchesDosMask(mask, name);
}

// True when the kept names and kinds are those of the directory the pattern names as
// dosDirectory, unchanged since: asked of the host by its path, without opening it.
bool KeptNamesAndKindsFit(std::string_view dosDirectory) {
    const KeptNamesAndKinds& kept = LastNamesAndKinds;
    if (!kept.Valid || kept.DosDirectory != dosDirectory) return false;
    struct stat info {};
    const std::uint16_t error = TryOnHost(dosDirectory, true, [&info](const char* path) {
        return stat(path, &info) == 0 ? 0 : errno;
    });
    return error == 0 && S_ISDIR(info.st_mode) && kept.Device == info.st_dev &&
           kept.Inode == info.st_ino && kept.Modified.tv_sec == info.st_mtim.tv_sec &&
           kept.Modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Reads the names and kinds of every entry of the open directory fd into whole, in
// byte order of the names, through block; info describes the directory when known.
// The entries are read straight from the host into one block: the directory stream
// would ask the host about the directory once more on opening it.
void ReadWholeDirectory(int fd, Listing& whole, unsigned char* block, std::size_t blockSize,
                        struct stat& info, bool& known) {
    whole.Entries.clear();
    whole.Names.clear();
    known = fstat(fd, &info) == 0;
    for (;;) {
        const long got = getdents64(fd, block, blockSize);
        if (got <= 0) break;  // the end, or an error that ends the listing as readdir's does
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(block + at);
            AddNameAndKind(whole, fd, info.st_dev, entry->d_name, entry->d_type);
            at += entry->d_reclen;
        }
    }
    SortListing(whole);
}

// Makes the names and kinds just read into LastNamesAndKinds.Whole, from the directory
// info describes, valid for later searches when the directory is settled and not too
// large to hold.
void KeepNamesAndKindsIfSettled(std::string_view dosDirectory, const struct stat& info, bool known) {
    KeptNamesAndKinds& kept = LastNamesAndKinds;
    kept.Valid = false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (!known || now.tv_sec - info.st_mtim.tv_sec < SettledSeconds) return;
    if (kept.Whole.Entries.size() > KeptListingLimit) return;
    kept.DosDirectory.assign(dosDirectory);
    kept.Device = info.st_dev;
    kept.Inode = info.st_ino;
    kept.Modified = info.st_mtim;
    kept.Valid = true;
}

// Reads the names and kinds of every entry of the open directory into the kept ones.
void ReadNamesAndKinds(int fd, std::string_view dosDirectory) {
    LastNamesAndKinds.Valid = false;
    struct stat info {};
    bool known = false;
    ReadWholeDirectory(fd, LastNamesAndKinds.Whole, DirectoryBlock, sizeof DirectoryBlock, info, known);
    KeepNamesAndKindsIfSettled(dosDirectory, info, known);
}

// Listing ahead. The walk lists a directory, searches its files, then goes into each
// subdirectory in name order, depth first; each listing costs an open, the reads of
// its entries and a stat of every subdirectory, all on the walk's thread. Listers on
// threads of their own read the subdirectories of every directory listed into
// listings of their own, in the order the walk will ask for them: a directory's
// subdirectories are asked for ahead of everything asked before them, as the walk
// goes into them first. A search of one of them takes its listing as read then: the
// same open flags, the same entries and kinds, the directory left open for its files.
// Asked for in one go are at most 64; those the walk passed over (a search of a later
// one came first) are dropped.
constexpr std::size_t AheadLimit = 64;
constexpr auto AheadWaitInterval = std::chrono::milliseconds(20);

enum AheadState : int { AheadAsked, AheadBusy, AheadListed, AheadFailed };

struct AheadListing {
    std::string DosDirectory;  // as the pattern of its search writes it, last '\' included
    std::string HostPath;      // its parent's path as opened, and its own name
    std::atomic<int> State{AheadAsked};
    bool Dropped = false;      // under the lock: nobody takes it; its lister gives it back
    int Fd = -1;
    struct stat Info {};
    bool Known = false;
    Listing Whole;
};

struct ListingAhead {
    std::mutex Lock;
    std::condition_variable ListersWake;  // asked for, or stop
    std::condition_variable ListedWake;   // listed, when a search waits
    std::list<AheadListing*> Order;       // asked for and not taken, in the walk's order
    std::atomic<unsigned> Unbegun{0};      // of those, the ones no lister has begun
    std::vector<AheadListing*> Free;
    unsigned SleepingListers = 0;
    bool SearchWaits = false;
    bool Stop = false;
    bool Running = false;
    ThreadGroup Threads;
    std::vector<std::unique_ptr<unsigned char[]>> Blocks;  // each lister's block of entries
};

// Never destroyed: a lister may still be listing when Ctrl-Break ends the program.
ListingAhead& Ahead() {
    static auto* ahead = new ListingAhead;
    return *ahead;
}

// Gives listing back to be asked for again; under the lock.
void ReleaseAhead(ListingAhead& ahead, AheadListing* listing) {
    if (listing->Fd >= 0) close(listing->Fd);
    listing->Fd = -1;
    listing->Dropped = false;
    listing->State.store(AheadAsked);
    listing->Whole.Entries.clear();
    listing->Whole.Names.clear();
    ahead.Free.push_back(listing);
}

// Drops a listing no search will take; under the lock. One being listed is given back
// by its lister.
void DropAhead(ListingAhead& ahead, AheadListing* listing) {
    const int state = listing->State.load();
    if (state == AheadBusy) {
        listing->Dropped = true;
        return;
    }
    if (state == AheadAsked) ahead.Unbegun.fetch_sub(1);
    ReleaseAhead(ahead, listing);
}

// Lists listing's directory, as a lister; false when it cannot be opened.
bool ListNow(AheadListing& listing, unsigned char* block) {
    listing.Fd = open(listing.HostPath.c_str(), DirectoryOpenFlags);
    if (listing.Fd < 0) return false;
    ReadWholeDirectory(listing.Fd, listing.Whole, block, sizeof DirectoryBlock, listing.Info, listing.Known);
    return true;
}

void ListerBody(unsigned number) {
    ListingAhead& ahead = Ahead();
    unsigned char* block = ahead.Blocks[number].get();
    std::unique_lock lock(ahead.Lock);
    for (;;) {
        if (ahead.Stop) return;
        AheadListing* next = nullptr;
        for (AheadListing* listing : ahead.Order)
            if (listing->State.load() == AheadAsked) {
                next = listing;
                break;
            }
        if (next == nullptr) {
            // Spins a while for the next directory, then sleeps until one is asked for.
            lock.unlock();
            for (unsigned spin = 0, rounds = SpinRounds(); spin < rounds && ahead.Unbegun.load() == 0; ++spin)
                RelaxWhileSpinning(spin);
            lock.lock();
            if (ahead.Unbegun.load() != 0 || ahead.Stop) continue;
            ++ahead.SleepingListers;
            ahead.ListersWake.wait(lock);
            --ahead.SleepingListers;
            continue;
        }
        ahead.Unbegun.fetch_sub(1);
        next->State.store(AheadBusy);
        lock.unlock();
        const bool listed = ListNow(*next, block);
        lock.lock();
        next->State.store(listed ? AheadListed : AheadFailed);
        if (next->Dropped) {
            ReleaseAhead(ahead, next);
        } else if (ahead.SearchWaits) {
            ahead.ListedWake.notify_all();
        }
    }
}

// Asks ahead for the subdirectories of the directory just listed into whole (written
// dosDirectory by its search, opened by the host path openedAs) that the walk will go
// into, ahead of everything asked for before.
void AskAheadForSubdirectories(std::string_view dosDirectory, const std::string& openedAs, const Listing& whole) {
    ListingAhead& ahead = Ahead();
    if (!ahead.Running || openedAs.empty()) return;
    std::lock_guard lock(ahead.Lock);
    const auto front = ahead.Order.begin();
    bool asked = false;
    for (const ListingEntry& entry : whole.Entries) {
        if ((entry.Attribute & AttrDirectory) == 0 || (entry.Attribute & AttrHidden) != 0) continue;
        if (ahead.Order.size() >= AheadLimit) break;
        AheadListing* listing = nullptr;
        if (ahead.Free.empty()) {
            listing = new AheadListing;
        } else {
            listing = ahead.Free.back();
            ahead.Free.pop_back();
        }
        const std::string_view name(whole.Names.data() + entry.NameOffset, entry.NameLength);
        listing->DosDirectory.assign(dosDirectory);
        listing->DosDirectory.append(name);
        listing->DosDirectory.push_back('\\');
        listing->HostPath.assign(openedAs);
        if (listing->HostPath.back() != '/') listing->HostPath.push_back('/');
        listing->HostPath.append(name);
        ahead.Order.insert(front, listing);
        ahead.Unbegun.fetch_add(1);
        asked = true;
    }
    if (asked && ahead.SleepingListers != 0) ahead.ListersWake.notify_one();
}

// Waits until listing, which a lister has, is listed or could not be.
void WaitUntilListed(ListingAhead& ahead, AheadListing& listing) {
    for (unsigned spin = 0; listing.State.load() == AheadBusy; ++spin) {
        if (spin < SpinRounds()) {
            RelaxWhileSpinning(spin);
            continue;
        }
        std::unique_lock lock(ahead.Lock);
        ahead.SearchWaits = true;
        ahead.ListedWake.wait_for(lock, AheadWaitInterval, [&listing] { return listing.State.load() != AheadBusy; });
        ahead.SearchWaits = false;
    }
}

// Makes the listing made ahead of dosDirectory the names and kinds last read, with its
// directory the one last listed; false when there is none (not asked for, not yet
// begun, or not opened), and the search reads the directory itself.
bool TakeListedAhead(std::string_view dosDirectory) {
    ListingAhead& ahead = Ahead();
    if (!ahead.Running) return false;
    AheadListing* listing = nullptr;
    {
        std::lock_guard lock(ahead.Lock);
        const auto found = std::find_if(ahead.Order.begin(), ahead.Order.end(),
                                        [dosDirectory](const AheadListing* a) { return a->DosDirectory == dosDirectory; });
        if (found == ahead.Order.end()) return false;
        // The walk has passed over every directory asked for before this one.
        for (auto passed = ahead.Order.begin(); passed != found; passed = ahead.Order.erase(passed))
            DropAhead(ahead, *passed);
        listing = *found;
        ahead.Order.erase(found);
        if (listing->State.load() == AheadAsked) {
            // Not begun: reading it here costs no more than waiting for a lister.
            ahead.Unbegun.fetch_sub(1);
            ReleaseAhead(ahead, listing);
            return false;
        }
    }
    WaitUntilListed(ahead, *listing);
    std::string typed;
    const bool taken = listing->State.load() == AheadListed && HostPathAsWritten(dosDirectory, typed) == 0;
    if (taken) {
        KeepListedDirectory(listing->Fd, typed, listing->HostPath);
        listing->Fd = -1;
        LastNamesAndKinds.Valid = false;
        std::swap(LastNamesAndKinds.Whole.Entries, listing->Whole.Entries);
        std::swap(LastNamesAndKinds.Whole.Names, listing->Whole.Names);
        KeepNamesAndKindsIfSettled(dosDirectory, listing->Info, listing->Known);
    }
    std::lock_guard lock(ahead.Lock);
    ReleaseAhead(ahead, listing);
    return taken;
}

void StopListingAhead() {
    ListingAhead& ahead = Ahead();
    if (!ahead.Running) return;
    {
        std::lock_guard lock(ahead.Lock);
        ahead.Stop = true;
        ahead.ListersWake.notify_all();
    }
    JoinThreads(ahead.Threads);
    std::lock_guard lock(ahead.Lock);
    for (AheadListing* listing : ahead.Order) ReleaseAhead(ahead, listing);
    ahead.Order.clear();
    ahead.Unbegun.store(0);
    ahead.Running = false;
}

// Fills listing with the names and kinds of the entries of the directory the pattern
// names as dosDirectory that fit mask and attributes; 0 or the DOS error of opening it.
std::uint16_t ListNamesAndKinds(std::string_view dosDirectory, std::string_view mask,
                                std::uint8_t attributes, Listing& listing) {
    Listing& whole = LastNamesAndKinds.Whole;
    if (!KeptNamesAndKindsFit(dosDirectory)) {
        if (!TakeListedAhead(dosDirectory)) {
            int fd = -1;
            const std::uint16_t error = TryOnHost(dosDirectory, true, [&fd](const char* path) {
                fd = open(path, DirectoryOpenFlags);
                return fd < 0 ? errno : 0;
            });
            if (error != 0) {
                LastNamesAndKinds.Valid = false;
                return error;
            }
            KeepListedDirectory(fd, LastHostPathAsWritten(), LastHostPathTried());
            ReadNamesAndKinds(fd, dosDirectory);
        }
        AskAheadForSubdirectories(dosDirectory, LastListedDirectory.OpenedAs, whole);
        if (!LastNamesAndKinds.Valid) {
            // Not kept: the search takes the whole and drops in place what it does not
            // deliver, so a large directory is not held twice.
            std::swap(listing.Entries, whole.Entries);
            std::swap(listing.Names, whole.Names);
            std::erase_if(listing.Entries, [&](const ListingEntry& entry) {
                return !SearchDelivers(listing, entry, mask, attributes);
            });
            whole.Entries.clear();
            whole.Names.clear();
            return 0;
        }
    }
    for (const ListingEntry& entry : whole.Entries)
        if (SearchDelivers(whole, entry, mask, attributes))
            AppendEntry(listing, whole.Names.data() + entry.NameOffset, entry.NameLength,
                        entry.Attribute, 0, 0);
    return 0;
}

// Splits a search pattern into the directory (with its drive and last '\') and mask.
void SplitPattern(std::string_view pattern, std::string_view& directory, std::string_view& mask) {
    const std::size_t drive = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
    const std::size_t slash = pattern.rfind('\\');
    const std::size_t cut = slash == std::string_view::npos || slash < drive ? drive : slash + 1;
    directory = pattern.substr(0, cut);
    mask = pattern.substr(cut);
}

}  // namespace

void SetDirectorySearchHook(void (*hook)()) { DirectorySearchHook = hook; }

int ListedDirectoryFd(std::string_view directory) {
    const ListedDirectory& listed = LastListedDirectory;
    return listed.Fd >= 0 && listed.HostPath == directory ? listed.Fd : -1;
}

std::uint64_t ListedDirectoryNumber() { return LastListedDirectory.Fd >= 0 ? ListedDirectoriesOpened : 0; }

const std::string* ListedDirectoryOpenedAs(std::string_view directory) {
    const ListedDirectory& listed = LastListedDirectory;
    return listed.Fd >= 0 && listed.HostPath == directory ? &listed.OpenedAs : nullptr;
}

void AskKindOfEveryEntry(bool on) {
    EveryEntryStated = on;
    LastNamesAndKinds.Valid = false;
}

std::uint16_t PosixDosHost::FindFirst(const Text& pattern, std::uint8_t attributes,
                                      SearchRecord& record) {
    return FindFirstLong(pattern.View().substr(0, PatternLimit), attributes, record);
}

std::uint16_t PosixDosHost::FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                          SearchRecord& record) {
    // A walk whose mask fits no file neither reads nor writes: the hook lets Ctrl-Break
    // reach it all the same.
    if (DirectorySearchHook != nullptr) DirectorySearchHook();
    const std::string_view cut = UpToNul(pattern);
    std::string_view directoryPart, mask;
    SplitPattern(cut, directoryPart, mask);

    if ((attributes & SearchNamesAndKinds) != 0) {
        Listing& listing = TakeListing(record);
        const std::uint16_t error = ListNamesAndKinds(directoryPart, mask, attributes, listing);
        if (error != 0) {
            FreeListing(record);
            return error == DosFileNotFound ? DosPathNotFound : error;
        }
        return DeliverNext(listing, record);
    }

    DIR* directory = nullptr;
    const std::uint16_t error = TryOnHost(directoryPart, true, [&directory](const char* path) {
        directory = opendir(path);
        return directory == nullptr ? errno : 0;
    });
    if (error != 0) {
        FreeListing(record);
        return error == DosFileNotFound ? DosPathNotFound : error;
    }

    Listing& listing = TakeListing(record);
    ReadUserIdentity();
    ReadListing(listing, directory, mask, attributes);
    closedir(directory);
    return DeliverNext(listing, record);
}

std::uint16_t PosixDosHost::FindNext(SearchRecord& record) {
    Listing* listing = ListingOf(record);
    if (listing == nullptr) {
        record.HostSlot = -1;
        return DosNoMoreFiles;
    }
    return DeliverNext(*listing, record);
}

// Every record keeps its own place here (its HostSlot), so after a nested search there
// is nothing to put back.
void PosixDosHost::SetSearchRecord(SearchRecord&) {}

void PosixDosHost::EndSearch(SearchRecord& record) { FreeListing(record); }

void PosixDosHost::ListAhead(unsigned threads) {
    ListingAhead& ahead = Ahead();
    if (threads == 0 || ahead.Running) {
        if (threads == 0) StopListingAhead();
        return;
    }
    while (ahead.Blocks.size() < threads) ahead.Blocks.push_back(std::make_unique<unsigned char[]>(sizeof DirectoryBlock));
    ahead.Stop = false;
    ahead.Running = true;  // before the listers run: they look at nothing else first
    ahead.Running = StartThreads(ahead.Threads, threads, ListerBody) != 0;
}

}  // namespace gx
