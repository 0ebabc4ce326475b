// Directory searches on a POSIX host: FindFirst and FindNext, and the listings they lend
// their records. What a listing holds is read in posix_dos_listing.cpp, kept for the
// next search in posix_dos_kept_listings.cpp and listed ahead in
// posix_dos_listing_ahead.cpp.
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
//   that listing as read then (see posix_dos_listing_ahead.h).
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
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_dos_kept_listings.h"
#include "platform/posix/posix_dos_listing.h"
#include "platform/posix/posix_dos_listing_ahead.h"
#include "platform/posix/posix_dos_paths.h"
#include "platform/posix/posix_dos_search.h"

namespace gx {

namespace {

constexpr std::size_t PatternLimit = 79;  // DOS passes at most this much of a pattern

// The listing record owns, or null.
Listing* ListingOf(std::vector<Listing>& listings, const SearchRecord& record) {
    if (record.HostSlot < 0 || static_cast<std::size_t>(record.HostSlot) >= listings.size()) return nullptr;
    Listing& listing = listings[static_cast<std::size_t>(record.HostSlot)];
    return listing.Owner == &record ? &listing : nullptr;
}

// A listing for record's new search: its own if it has one, else a free one.
Listing& TakeListing(std::vector<Listing>& listings, SearchRecord& record) {
    Listing* listing = ListingOf(listings, record);
    if (listing == nullptr) {
        std::size_t slot = 0;
        while (slot < listings.size() && listings[slot].Owner != nullptr) ++slot;
        if (slot == listings.size()) listings.emplace_back();
        record.HostSlot = static_cast<std::int32_t>(slot);
        listing = &listings[slot];
        listing->Owner = &record;
    }
    listing->Entries.clear();
    listing->Names.clear();
    listing->Next = 0;
    return *listing;
}

// Gives record's listing back, if it has one.
void FreeListing(std::vector<Listing>& listings, SearchRecord& record) {
    if (Listing* listing = ListingOf(listings, record)) {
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

// Puts the listing's next entry into record; DosNoMoreFiles (and the listing given
// back) when there is none.
std::uint16_t DeliverNext(std::vector<Listing>& listings, Listing& listing, SearchRecord& record) {
    if (listing.Next >= listing.Entries.size()) {
        FreeListing(listings, record);
        return DosNoMoreFiles;
    }
    const ListingEntry& entry = listing.Entries[listing.Next++];
    record.Attribute = entry.Attribute;
    record.Time = entry.Time;
    record.Size = entry.Size;
    record.Name.Assign(listing.Names.data() + entry.NameOffset, entry.NameLength);
    return 0;
}

// Fills listing with every entry of the open directory that the search delivers: the
// kept listing when it fits, else read afresh and kept when it may be.
void ReadListing(Listing& listing, DIR* directory, std::string_view mask, std::uint8_t attributes,
                 const UserIdentity& user, KeptListings& kept) {
    struct stat info {};
    const bool known = fstat(dirfd(directory), &info) == 0;
    if (known && kept.CopyKeptListing(info, mask, attributes, user, listing)) return;
    ReadFullListing(listing, directory, info, mask, attributes, user);
    if (known) {
        kept.KeepListing(listing, info, mask, attributes, user);
    } else {
        kept.ForgetListing();
    }
}

// Reads the names and kinds of every entry of the open directory into the kept ones.
void ReadNamesAndKinds(int fd, std::string_view dosDirectory, HostSearches& searches, KeptListings& kept) {
    kept.ForgetNamesAndKinds();
    struct stat info {};
    bool known = false;
    ReadWholeDirectory(fd, kept.NamesAndKinds(), searches.DirectoryBlock.get(), DirectoryBlockSize, info, known,
                       searches.EveryEntryStated);
    kept.KeepNamesAndKindsIfSettled(dosDirectory, info, known);
}

// Makes the listing made ahead of dosDirectory the names and kinds last read, with its
// directory the one last listed; false when there is none (not asked for, not yet
// begun, or not opened), and the search reads the directory itself. subdirectoriesAsked
// says whether its lister asked for its subdirectories already.
bool TakeListedAhead(std::string_view dosDirectory, ListingAhead& ahead, KeptListings& kept,
                     bool& subdirectoriesAsked) {
    subdirectoriesAsked = false;
    AheadListing* listing = ahead.Take(dosDirectory);
    if (listing == nullptr) return false;
    std::string typed;
    const bool taken = ListingAhead::Listed(*listing) && HostPathAsWritten(dosDirectory, typed) == 0;
    int doneWith = -1;
    if (taken) {
        subdirectoriesAsked = ListingAhead::SubdirectoriesAsked(*listing);
        doneWith = kept.ReplaceListedDirectory(listing->Fd, typed, listing->HostPath);
        listing->Fd = -1;
        kept.ForgetNamesAndKinds();
        std::swap(kept.NamesAndKinds().Entries, listing->Whole.Entries);
        std::swap(kept.NamesAndKinds().Names, listing->Whole.Names);
        kept.KeepNamesAndKindsIfSettled(dosDirectory, listing->Info, listing->Known);
    }
    ahead.GiveBack(listing, doneWith);
    return taken;
}

// The owners a search for names and kinds reads and keeps through.
struct NamesAndKindsParts {
    HostPaths& Paths;
    HostSearches& Searches;
    KeptListings& Kept;
    ListingAhead& Ahead;
};

// Fills listing with the names and kinds of the entries of the directory the pattern
// names as dosDirectory that fit mask and attributes; 0 or the DOS error of opening it.
std::uint16_t ListNamesAndKinds(std::string_view dosDirectory, std::string_view mask, std::uint8_t attributes,
                                Listing& listing, const NamesAndKindsParts& parts) {
    KeptListings& kept = parts.Kept;
    Listing& whole = kept.NamesAndKinds();
    if (!kept.NamesAndKindsFit(dosDirectory, parts.Paths)) {
        bool subdirectoriesAsked = false;
        if (!TakeListedAhead(dosDirectory, parts.Ahead, kept, subdirectoriesAsked)) {
            int fd = -1;
            const HostTry opened = parts.Paths.TryOnHost(dosDirectory, true, [&fd](const char* path) {
                fd = open(path, DirectoryOpenFlags);
                return fd < 0 ? errno : 0;
            });
            if (opened.Error != 0) {
                kept.ForgetNamesAndKinds();
                return opened.Error;
            }
            kept.KeepListedDirectory(fd, opened.AsWritten, opened.Tried);
            ReadNamesAndKinds(fd, dosDirectory, parts.Searches, kept);
        }
        if (!subdirectoriesAsked) parts.Ahead.AskForSubdirectories(dosDirectory, kept.ListedDirectoryOpenedAs(), whole);
        if (!kept.NamesAndKindsKept()) {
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
            AppendEntry(listing, whole.Names.data() + entry.NameOffset, entry.NameLength, entry.Attribute, 0, 0);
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

void PosixDosHost::SetDirectorySearchHook(void (*hook)()) { Searches->DirectorySearchHook = hook; }

void PosixDosHost::AskKindOfEveryEntry(bool on) {
    Searches->EveryEntryStated = on;
    Ahead->AskKindOfEveryEntry(on);
    Kept->ForgetNamesAndKinds();
}

std::uint64_t PosixDosHost::DirectoriesListedAhead() const { return Ahead->ListedByListers(); }

std::uint16_t PosixDosHost::FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) {
    return FindFirstLong(pattern.View().substr(0, PatternLimit), attributes, record);
}

std::uint16_t PosixDosHost::FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                          SearchRecord& record) {
    // A walk whose mask fits no file neither reads nor writes: the hook lets Ctrl-Break
    // reach it all the same.
    if (Searches->DirectorySearchHook != nullptr) Searches->DirectorySearchHook();
    std::vector<Listing>& listings = Searches->Listings;
    const std::string_view cut = UpToNul(pattern);
    std::string_view directoryPart, mask;
    SplitPattern(cut, directoryPart, mask);

    if ((attributes & SearchNamesAndKinds) != 0) {
        Listing& listing = TakeListing(listings, record);
        const std::uint16_t error =
            ListNamesAndKinds(directoryPart, mask, attributes, listing, {*Paths, *Searches, *Kept, *Ahead});
        if (error != 0) {
            FreeListing(listings, record);
            return error == DosFileNotFound ? DosPathNotFound : error;
        }
        return DeliverNext(listings, listing, record);
    }

    DIR* directory = nullptr;
    const HostTry opened = Paths->TryOnHost(directoryPart, true, [&directory](const char* path) {
        directory = opendir(path);
        return directory == nullptr ? errno : 0;
    });
    if (opened.Error != 0) {
        FreeListing(listings, record);
        return opened.Error == DosFileNotFound ? DosPathNotFound : opened.Error;
    }

    Listing& listing = TakeListing(listings, record);
    ReadListing(listing, directory, mask, attributes, Searches->User.Current(), *Kept);
    closedir(directory);
    return DeliverNext(listings, listing, record);
}

std::uint16_t PosixDosHost::FindNext(SearchRecord& record) {
    Listing* listing = ListingOf(Searches->Listings, record);
    if (listing == nullptr) {
        record.HostSlot = -1;
        return DosNoMoreFiles;
    }
    return DeliverNext(Searches->Listings, *listing, record);
}

// Every record keeps its own place here (its HostSlot), so after a nested search there
// is nothing to put back.
void PosixDosHost::SetSearchRecord(SearchRecord&) {}

void PosixDosHost::EndSearch(SearchRecord& record) { FreeListing(Searches->Listings, record); }

void PosixDosHost::ListAhead(unsigned threads) {
    if (threads == 0) {
        Ahead->Stop();
        return;
    }
    Ahead->Start(threads);
}

}  // namespace gx
