#pragma once
// Inside the POSIX DOS host only: the listings kept for the next search of the same
// directory, and the directory last listed for names and kinds, kept open. The walk
// lists each directory twice in a row, its files and then its subdirectories, and a
// listing costs a stat of every entry: a listing read from a settled directory is kept
// and given again while the directory's stamp is unchanged (see
// posix_dos_directory_stamp.h).

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/posix_dos_directory_stamp.h"
#include "platform/posix/posix_dos_listing.h"
#include "platform/posix/posix_dos_paths.h"

namespace gx {

/// The listing caches of one host and the directory it keeps open.
class KeptListings {
public:
    /// Keeps nothing yet.
    KeptListings() = default;
    /// Closes the directory kept open.
    ~KeptListings();
    KeptListings(const KeptListings&) = delete;
    KeptListings& operator=(const KeptListings&) = delete;

    // The full search's listing.
    /// Copies into listing the one kept, when it was read from the directory info
    /// describes for this mask, these attributes and this user, and the directory has not
    /// changed; false when there is none such.
    bool CopyKeptListing(const struct stat& info, std::string_view mask, std::uint8_t attributes,
                         const UserIdentity& user, Listing& listing) const;
    /// Keeps listing, just read from the directory info describes, when the directory is
    /// settled and the listing not too large to hold twice; else keeps none.
    void KeepListing(const Listing& listing, const struct stat& info, std::string_view mask,
                     std::uint8_t attributes, const UserIdentity& user);
    /// Keeps no full search's listing.
    void ForgetListing();

    // The walk's names and kinds.
    /// The names and kinds of every entry of the directory last listed for them, whatever
    /// the mask, in byte order of the names; kept when NamesAndKindsKept().
    Listing& NamesAndKinds() { return LastNamesAndKinds.Whole; }
    /// True when the names and kinds are kept for the next such search.
    bool NamesAndKindsKept() const { return LastNamesAndKinds.Valid; }
    /// True when the kept names and kinds are those of the directory the pattern names as
    /// dosDirectory, unchanged since: asked of the host by its path, without opening it.
    bool NamesAndKindsFit(std::string_view dosDirectory, HostPaths& paths) const;
    /// Makes the names and kinds just read into NamesAndKinds(), from the directory info
    /// describes (when known), kept for later searches when the directory is settled and
    /// not too large to hold; else not kept.
    void KeepNamesAndKindsIfSettled(std::string_view dosDirectory, const struct stat& info, bool known);
    /// Keeps no names and kinds.
    void ForgetNamesAndKinds() { LastNamesAndKinds.Valid = false; }

    // The directory last listed for names and kinds: it stays open until the next is, so
    // that the walk opens the files it found there by their names in it, and the host
    // looks up one name instead of every directory of the path again.
    /// Keeps fd open as the directory last listed, named hostPath (names as written)
    /// and opened by the host path openedAs; closes the one kept before.
    void KeepListedDirectory(int fd, std::string_view hostPath, std::string_view openedAs);
    /// As KeepListedDirectory, but gives back the one kept before, open (-1 when none),
    /// for the caller to close.
    [[nodiscard]] int ReplaceListedDirectory(int fd, std::string_view hostPath, std::string_view openedAs);
    /// The open directory last listed, when directory (a host path with names as
    /// written) is the one it was listed as; -1 when it is not.
    int ListedDirectoryFd(std::string_view directory) const;
    /// A number for the directory last listed, new at every listing that opens one (from
    /// 1; 0 before the first).
    std::uint64_t ListedDirectoryNumber() const;
    /// The host path the directory last listed was opened by, when directory (names as
    /// written) is the one it was listed as; nullptr when it is not.
    const std::string* ListedDirectoryOpenedAs(std::string_view directory) const;
    /// The host path the directory last listed was opened by; empty before the first.
    const std::string& ListedDirectoryOpenedAs() const { return LastListedDirectory.OpenedAs; }

private:
    // The last listing read from a settled directory, with what it was read for.
    struct KeptListing {
        bool Valid = false;
        DirectoryStamp Stamp;
        std::string Mask;
        std::uint8_t Attributes = 0;
        UserIdentity Identity;
        std::vector<ListingEntry> Entries;
        std::vector<char> Names;
    };
    // The names and kinds of every entry of the directory last listed for them; Valid
    // when it was settled, so that the next such search of the same directory, unchanged,
    // is answered from it without opening it.
    struct KeptNamesAndKinds {
        bool Valid = false;
        std::string DosDirectory;  // the directory as the pattern wrote it
        DirectoryStamp Stamp;
        Listing Whole;
    };
    struct ListedDirectory {
        int Fd = -1;
        std::string HostPath;  // as written: the path its files are named by
        std::string OpenedAs;  // the host path it was opened by
    };

    KeptListing LastSettledListing;       // the last listing read from a settled directory
    KeptNamesAndKinds LastNamesAndKinds;  // the names and kinds last read, whole
    ListedDirectory LastListedDirectory;  // the directory last listed for names and kinds
    std::uint64_t ListedDirectoriesOpened = 0;
};

}  // namespace gx
