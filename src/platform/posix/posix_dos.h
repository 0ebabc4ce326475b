#pragma once
// The DOS services on a POSIX host: drive C: is the host's root, paths are turned
// from DOS form into host paths with names looked up ignoring ASCII case, and
// directory searches deliver name-ordered listings with DOS wildcards. The mapping
// decisions are written down at the top of each part: posix_dos_paths.cpp,
// posix_dos_search.cpp, posix_dos_files.cpp and posix_dos_environment.cpp.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/dos_services.h"

namespace gx {

/// The real DOS services of this host.
class PosixDosHost : public DosHost {
public:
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
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override;
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override;
    std::uint16_t CloseFile(FileHandle handle) override;
    ThreadFileReader* NewThreadReader() override;
    bool MakeReadyForReader(std::string_view name, HostPathText& ready) override;
    void ListAhead(unsigned threads) override;
    Text EnvironmentValue(const Text& variable) override;
    bool SearchPathElement(std::uint16_t n, Text& element) override;
    Text ProgramPath() override;
    DosVersionNumber DosVersion() override;
    std::int32_t TimeOfDayMs() override;
    std::uint8_t CurrentDrive() override;
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override;
    std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) override;
};

/// The one real host.
PosixDosHost& PosixDos();
/// Called before every block read (nullptr: nothing), so that long reads can give
/// other work of the run its turn; start-up sets it.
void SetBlockReadHook(void (*hook)());
/// Called at every find first (nullptr: nothing), so that a walk that reads no file
/// is still within reach of Ctrl-Break; start-up sets it.
void SetDirectorySearchHook(void (*hook)());
/// For tests: on, a search for names and kinds asks the host about every entry, as it
/// does where the directory gives no entry's type; off (the start value): only about
/// links, directories and entries of no stated type.
void AskKindOfEveryEntry(bool on);
/// Bytes asked of the host at each read ahead of the block reads (0: blocks are read
/// directly); 256 KB unless set. Takes effect for files opened while none is being read.
void SetReadAheadSize(std::size_t bytes);

/// A DOS path as the host path it names: names that exist are found ignoring ASCII
/// case, the rest are kept as written; empty when the path can name nothing on this
/// host (another drive, a name holding '/').
std::string HostPathOf(std::string_view dosPath);
std::string HostPathOf(const Text& dosPath);
inline std::string HostPathOf(const char* dosPath) { return HostPathOf(std::string_view(dosPath)); }
/// A host path in DOS form: /usr/bin becomes C:\usr\bin, a relative a/b becomes a\b.
Text DosPathOf(std::string_view hostPath);

}  // namespace gx
