// The POSIX host and the one the program uses. Its parts, each with the decisions that
// lay its share of the DOS world onto the host written at its top: posix_dos_paths.cpp
// (DOS paths to host paths, drives, names looked up ignoring case, host errors as DOS
// codes), posix_dos_search.cpp (directory searches and their listings, with
// posix_dos_listing.cpp, posix_dos_kept_listings.cpp and posix_dos_listing_ahead.cpp),
// posix_dos_files.cpp (files and block reads) and posix_dos_environment.cpp
// (environment, PATH, program path, version, clock, current drive and directory).

#include "platform/posix/posix_dos.h"

#include "platform/posix/posix_dos_files.h"
#include "platform/posix/posix_dos_kept_listings.h"
#include "platform/posix/posix_dos_listing_ahead.h"
#include "platform/posix/posix_dos_paths.h"
#include "platform/posix/posix_dos_search.h"

namespace gx {

PosixDosHost::PosixDosHost()
    : Paths(std::make_unique<HostPaths>()),
      Searches(std::make_unique<HostSearches>()),
      Kept(std::make_unique<KeptListings>()),
      Ahead(std::make_unique<ListingAhead>()),
      Files(std::make_unique<HostFiles>()) {}

PosixDosHost::~PosixDosHost() = default;

std::string PosixDosHost::HostPathOf(std::string_view dosPath) { return Paths->HostPathOf(dosPath); }

PosixDosHost& PosixDos() {
    static PosixDosHost* const host = new PosixDosHost;
    return *host;
}

void SetBlockReadHook(void (*hook)()) { PosixDos().SetBlockReadHook(hook); }

void SetDirectorySearchHook(void (*hook)()) { PosixDos().SetDirectorySearchHook(hook); }

void SetReadAheadSize(std::size_t bytes) { PosixDos().SetReadAheadSize(bytes); }

std::string HostPathOf(std::string_view dosPath) { return PosixDos().HostPathOf(dosPath); }

std::string HostPathOf(const Text& dosPath) { return PosixDos().HostPathOf(dosPath.View()); }

}  // namespace gx
