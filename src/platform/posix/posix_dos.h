#pragma once
// The DOS services on a POSIX host: drive C: is the host's root, paths are turned
// from DOS form into host paths with names looked up ignoring ASCII case, and
// directory searches deliver name-ordered listings with DOS wildcards. The mapping
// decisions are written down at the top of each part: posix_dos_paths.cpp,
// posix_dos_search.cpp, posix_dos_files.cpp and posix_dos_environment.cpp.
//
// A host holds all it keeps between calls (the lookups' and listings' caches, the
// directory kept open, the read-ahead, the listers...), so that two hosts share
// nothing: a test makes a host of its own, and the program has one, PosixDos().

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/dos_services.h"

namespace gx {

class HostPaths;
struct HostSearches;
class KeptListings;
class ListingAhead;
class HostFiles;

/// The real DOS services of this host.
class PosixDosHost : public DosHost {
public:
    /// A host that has kept nothing yet.
    PosixDosHost();
    /// Stops its listers, closes what it holds open and frees its thread readers.
    ~PosixDosHost() override;
    PosixDosHost(const PosixDosHost&) = delete;
    PosixDosHost& operator=(const PosixDosHost&) = delete;

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes,
                            SearchRecord& record) override;
    std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                SearchRecord& record) override;
    std::uint16_t FindNext(SearchRecord& record) override;
    void SetSearchRecord(SearchRecord& record) override;
    void EndSearch(SearchRecord& record) override;
    bool FileExists(const Text& name) override;
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override;
    std::uint16_t OpenFileReadLong(std::string_view name, FileHandle& handle) override;
    bool DirectoryExists(std::string_view path) override;
    std::uint16_t OpenStandardInput(FileHandle& handle) override;
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override;
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override;
    std::uint16_t CloseFile(FileHandle handle) override;
    ThreadFileReader* ThreadReader(unsigned n) override;
    bool PrepareForReader(std::string_view name, HostPathText& ready) override;
    void ListAhead(unsigned threads) override;
    Text EnvironmentValue(const Text& variable) override;
    bool SearchPathElement(std::uint16_t n, Text& element) override;
    Text ProgramPath() override;
    DosVersionNumber DosVersion() override;
    std::int32_t TimeOfDayMs() override;
    std::uint8_t CurrentDrive() override;
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override;
    std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) override;

    /// Called before every block read on the host's own thread (nullptr: nothing), so
    /// that long reads can give other work of the run its turn; start-up sets it.
    void SetBlockReadHook(void (*hook)());
    /// Called at every find first (nullptr: nothing), so that a walk that reads no file
    /// is still within reach of Ctrl-Break; start-up sets it.
    void SetDirectorySearchHook(void (*hook)());
    /// For tests: on, a search for names and kinds asks the host about every entry, as
    /// it does where the directory gives no entry's type; off (the start value): only
    /// about links, directories and entries of no stated type. Forgets the names and
    /// kinds kept.
    void AskKindOfEveryEntry(bool on);
    /// For tests: how many directories this host's listers have listed ahead so far.
    std::uint64_t DirectoriesListedAhead() const;
    /// Bytes asked of the host at each read ahead of the block reads (0: blocks are read
    /// directly), for this host and its thread readers; 256 KB unless set. Takes effect
    /// for files opened while none is being read.
    void SetReadAheadSize(std::size_t bytes);
    /// Reads standard input (OpenStandardInput) from fd from now on: 0 unless start-up
    /// moved the keys to the terminal and kept standard input's own bytes there.
    void ReadStandardInputFrom(int fd);
    /// A DOS path as the host path it names: names that exist are found ignoring ASCII
    /// case, the rest are kept as written; empty when the path can name nothing on this
    /// host (another drive, a name holding '/').
    std::string HostPathOf(std::string_view dosPath);

private:
    std::unique_ptr<HostPaths> Paths;        // DOS paths to host paths, with their lookups' caches
    std::unique_ptr<HostSearches> Searches;  // each search record's listing and what searches share
    std::unique_ptr<KeptListings> Kept;      // the listings kept for the next search, the directory kept open
    std::unique_ptr<ListingAhead> Ahead;     // the listers and what they listed
    std::unique_ptr<HostFiles> Files;        // the read-ahead, the thread readers, standard output
    std::string SearchPathScratch;           // PATH in DOS form, whole, as last made
};

/// The program's one host: made at the first call, never destroyed (a lister or a
/// thread reader may still be at work when the program ends). Start-up puts it in use.
PosixDosHost& PosixDos();

// The program's host as the rest of the program sets it up and names its paths.
/// PosixDos().SetBlockReadHook(hook).
void SetBlockReadHook(void (*hook)());
/// PosixDos().SetDirectorySearchHook(hook).
void SetDirectorySearchHook(void (*hook)());
/// PosixDos().SetReadAheadSize(bytes).
void SetReadAheadSize(std::size_t bytes);
/// PosixDos().HostPathOf(dosPath).
std::string HostPathOf(std::string_view dosPath);
/// PosixDos().HostPathOf(dosPath).
std::string HostPathOf(const Text& dosPath);
/// PosixDos().HostPathOf(dosPath).
inline std::string HostPathOf(const char* dosPath) { return HostPathOf(std::string_view(dosPath)); }
/// A host path in DOS form: /usr/bin becomes C:\usr\bin, a relative a/b becomes a\b.
Text DosPathOf(std::string_view hostPath);

}  // namespace gx
