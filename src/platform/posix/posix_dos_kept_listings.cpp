// The listings a POSIX host keeps for the next search of the same directory, and the
// directory it keeps open for the walk's files.

#include "platform/posix/posix_dos_kept_listings.h"

#include <unistd.h>

#include <cerrno>

namespace gx {

// The directory descriptor is owned here from the moment it is handed over until
// ReplaceListedDirectory gives it back; -1 means none is held.
KeptListings::~KeptListings() {
    if (LastListedDirectory.Fd >= 0) close(LastListedDirectory.Fd);
}

bool KeptListings::CopyKeptListing(const struct stat& info, std::string_view mask, std::uint8_t attributes,
                                   const UserIdentity& user, Listing& listing) const {
    const KeptListing& kept = LastSettledListing;
    // The mask is compared as text, so *.C and *.c are different searches. A miss leaves the
    // caller's listing untouched.
    if (!kept.Valid || !kept.Stamp.Unchanged(info) || kept.Attributes != attributes || kept.Mask != mask ||
        kept.Identity != user)
        return false;
    listing.Entries = kept.Entries;
    listing.Names = kept.Names;
    return true;
}

void KeptListings::KeepListing(const Listing& listing, const struct stat& info, std::string_view mask,
                               std::uint8_t attributes, const UserIdentity& user) {
    KeptListing& kept = LastSettledListing;
    // Dropped first, so that every early return, or a copy that throws halfway, leaves nothing
    // that could pass for a whole listing.
    kept.Valid = false;
    const DirectoryStamp stamp = DirectoryStamp::Of(info);
    if (!stamp.SettledNow()) return;
    if (listing.Entries.size() > KeptListingLimit) return;
    kept.Stamp = stamp;
    kept.Mask.assign(mask);
    kept.Attributes = attributes;
    kept.Identity = user;
    kept.Entries = listing.Entries;
    kept.Names = listing.Names;
    kept.Valid = true;
}

void KeptListings::ForgetListing() { LastSettledListing.Valid = false; }

bool KeptListings::NamesAndKindsFit(std::string_view dosDirectory, HostPaths& paths) const {
    const KeptNamesAndKinds& kept = LastNamesAndKinds;
    // The text is compared before the host is asked, so another spelling of the same directory
    // counts as a miss and costs no stat.
    if (!kept.Valid || kept.DosDirectory != dosDirectory) return false;
    struct stat info {};
    const HostTry found = paths.TryOnHost(dosDirectory, true, [&info](const char* path) {
        return stat(path, &info) == 0 ? 0 : errno;
    });
    // info is filled only when a stat succeeded, so the error is tested before the stamp.
    return found.Error == 0 && kept.Stamp.Unchanged(info);
}

void KeptListings::KeepNamesAndKindsIfSettled(std::string_view dosDirectory, const struct stat& info,
                                              bool known) {
    KeptNamesAndKinds& kept = LastNamesAndKinds;
    kept.Valid = false;
    const DirectoryStamp stamp = DirectoryStamp::Of(info);
    if (!known || !stamp.SettledNow()) return;
    // The entries are already in Whole and stay readable there; refusing only keeps a later search
    // from reusing them. Exactly KeptListingLimit entries are still kept.
    if (kept.Whole.Entries.size() > KeptListingLimit) return;
    kept.DosDirectory.assign(dosDirectory);
    kept.Stamp = stamp;
    kept.Valid = true;
}

void KeptListings::KeepListedDirectory(int fd, std::string_view hostPath, std::string_view openedAs) {
    const int before = ReplaceListedDirectory(fd, hostPath, openedAs);
    if (before >= 0) close(before);
}

int KeptListings::ReplaceListedDirectory(int fd, std::string_view hostPath, std::string_view openedAs) {
    // Counted even when the path is the same as before: going from 4 to 5 makes PrepareForReader
    // drop what it remembered under 4.
    ++ListedDirectoriesOpened;
    const int before = LastListedDirectory.Fd;
    LastListedDirectory.Fd = fd;
    LastListedDirectory.HostPath = hostPath;
    LastListedDirectory.OpenedAs = openedAs;
    return before;
}

// The descriptor is lent, not given: the caller must not close it, and it holds only until the
// next directory replaces it.
int KeptListings::ListedDirectoryFd(std::string_view directory) const {
    const ListedDirectory& listed = LastListedDirectory;
    return listed.Fd >= 0 && listed.HostPath == directory ? listed.Fd : -1;
}

std::uint64_t KeptListings::ListedDirectoryNumber() const {
    return LastListedDirectory.Fd >= 0 ? ListedDirectoriesOpened : 0;
}

// Points into the member itself, whose text changes at the next replacement, so a caller that
// needs it longer copies it.
const std::string* KeptListings::ListedDirectoryOpenedAs(std::string_view directory) const {
    const ListedDirectory& listed = LastListedDirectory;
    return listed.Fd >= 0 && listed.HostPath == directory ? &listed.OpenedAs : nullptr;
}

}  // namespace gx
