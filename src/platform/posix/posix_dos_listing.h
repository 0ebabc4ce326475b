#pragma once
// Inside the POSIX DOS host only: the listing of one directory as a search delivers it,
// which entries come and with what attribute, time and size (the decisions are written
// at the top of posix_dos_search.cpp). A full search reads the open directory with a
// stat of every entry it delivers; the walk's search reads the names and kinds of every
// entry, asking the host only where the directory entry does not tell.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/dos_services.h"

namespace gx {

/// Entries whose room a free listing keeps, and the most a kept listing holds.
inline constexpr std::size_t KeptListingLimit = 65536;
/// A directory listed for names and kinds, by the walk or ahead of it, is opened so.
inline constexpr int DirectoryOpenFlags = O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC;
/// The bytes of directory entries read from the host at once.
inline constexpr std::size_t DirectoryBlockSize = 32768;

/// One entry of a listing; its name lies in the listing's name bytes.
struct ListingEntry {
    std::uint32_t NameOffset;  ///< where its name begins in Listing::Names
    std::uint16_t NameLength;  ///< its name's length in bytes
    std::uint8_t Attribute;    ///< its DOS attribute
    std::uint32_t Time;        ///< its modification time in DOS packed form (0 for names and kinds)
    std::uint32_t Size;        ///< its size in bytes (0 for names and kinds)
};

/// The entries of one search, taken at find first; reused by later searches.
struct Listing {
    const SearchRecord* Owner = nullptr;  ///< the record whose search this is; null: free
    std::vector<ListingEntry> Entries;    ///< in byte order of the names
    std::vector<char> Names;              ///< every entry's name, one after another
    std::size_t Next = 0;                 ///< the entry the next find next delivers
};

/// Who the user is, for the read-only bit.
struct UserIdentity {
    uid_t User = 0;             ///< the effective user
    gid_t Group = 0;            ///< the effective group
    std::vector<gid_t> Groups;  ///< the other groups (none asked for root)
    /// True when both are the same user in the same groups.
    bool operator==(const UserIdentity&) const = default;
};

/// The user this process runs as, asked at the first search that needs it only: GX never
/// changes its user or groups, and a child forked off (which may) asks again.
class ProcessUser {
public:
    /// The user, asked of the host unless known.
    const UserIdentity& Current();

private:
    UserIdentity Identity;    // as last asked
    bool Known = false;       // Identity holds the ids of the process that asked
    unsigned AskedAfter = 0;  // the forks counted in the process that asked
};

/// Adds every entry of the open directory (fd, described by info) that a full search for
/// mask with these attributes delivers to listing, in byte order of the names.
void ReadFullListing(Listing& listing, DIR* directory, const struct stat& info, std::string_view mask,
                     std::uint8_t attributes, const UserIdentity& user);

/// Reads the names and kinds of every entry of the open directory fd into whole, in byte
/// order of the names, through block (blockSize bytes); info describes the directory
/// when known. everyEntryStated asks the host the kind of every entry, as where the
/// directory gives none. The entries are read straight from the host into one block:
/// the directory stream would ask the host about the directory once more on opening it.
void ReadWholeDirectory(int fd, Listing& whole, unsigned char* block, std::size_t blockSize, struct stat& info,
                        bool& known, bool everyEntryStated);

/// True when entry of whole is one a search for mask with these attributes delivers.
bool SearchDelivers(const Listing& whole, const ListingEntry& entry, std::string_view mask,
                    std::uint8_t attributes);

/// Adds an entry of that name, attribute, time and size at the end of listing.
void AppendEntry(Listing& listing, const char* name, std::size_t length, std::uint8_t attribute,
                 std::uint32_t time, std::uint32_t size);

}  // namespace gx
