#pragma once
// Inside the POSIX DOS host only: what the host's directory searches (FindFirst,
// FindNext; see posix_dos_search.cpp) keep between calls: each record's listing, the
// user the read-only bit is decided for, and the walk's block of directory entries.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/posix/posix_dos_listing.h"

namespace gx {

/// The state of one host's directory searches.
struct HostSearches {
    std::vector<Listing> Listings;            ///< a record's HostSlot indexes these
    ProcessUser User;                         ///< for the read-only bit of a full search
    bool EveryEntryStated = false;            ///< a test's wish: kinds asked of the host, as for DT_UNKNOWN
    void (*DirectorySearchHook)() = nullptr;  ///< start-up's wish at every find first
    /// The directory entries read at once by the walk's own listing; only what the host
    /// reads into it is looked at, so it is not cleared (which would touch every page).
    std::unique_ptr<unsigned char[]> DirectoryBlock =
        std::make_unique_for_overwrite<unsigned char[]>(DirectoryBlockSize);
};

}  // namespace gx
