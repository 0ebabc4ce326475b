#pragma once
// The one in-memory DOS host of the tests: a tree of directories and files with their
// contents, drives with current directories, an environment, the program's own path,
// the version and a clock. Reads can be made short (fixed sizes in turn, or seeded
// random ones), and an open, a read from a chosen block on, or a close can be made to
// fail, for every file or for one; so can the current directory. Everything asked of
// it is recorded, so a test can check what was asked.
//
// Entries are listed in the order they were added (not sorted), so a test can tell the
// walk's own order from the host's. Masks are matched by the program's own rule
// (MatchesDosMask); a search with SearchNamesAndKinds delivers no read-only bit, time or
// size, as the real host's. Paths are completed as DOS completes them (a drive's current
// directory, the current drive) and compared ignoring ASCII case.

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dos_services.h"

namespace gx::testing {

class MemoryDosHost : public DosHost {
public:
    /// One entry of the tree. A path without a drive or a leading backslash is taken
    /// from the current directory, as a name asked of the host is.
    struct Entry {
        std::string Path;
        std::string Contents;
        std::uint8_t Attribute = AttrArchive;
    };

    /// What happened to one file opened: one record per successful open, in order.
    struct OpenedFile {
        std::size_t Entry = 0;        ///< its place in Files
        std::size_t Position = 0;     ///< bytes delivered so far
        int Reads = 0;                ///< reads asked of it, failed ones included
        bool Open = true;
        bool EndReported = false;     ///< a read delivered 0 bytes
        bool ReadFailed = false;      ///< a read answered ReadError
        bool FailedAfterEnd = false;  ///< the first failing read came after the end was reported
        std::vector<std::size_t> ReadStarts;  ///< where in the file each successful read began
    };

    // --- The tree and the machine ------------------------------------------------
    /// Every entry, directories as well (DOS lists both as files), in the order given.
    std::vector<Entry> Files;
    std::uint8_t Drive = DriveC;
    /// The drives there are, each with its current directory; the root of each exists.
    std::vector<std::pair<std::uint8_t, std::string>> Directories = {{1, "A:\\"}, {DriveC, "C:\\WORK"}};
    /// Variables by their upper-case names.
    std::map<std::string, std::string> Environment;
    std::string Program = "C:\\GX\\GX.EXE";
    DosVersionNumber Version{5, 0};
    std::int32_t Clock = 0;

    // --- How files are served ----------------------------------------------------
    /// The most bytes each read of a file delivers, in turn, cycled; 0 or none: as many
    /// as asked. A read never delivers none before the end (none means the end).
    std::vector<std::uint16_t> Deliveries;
    /// Non-zero: each read delivers a random 1..n of the n bytes it could, from a
    /// generator seeded with this at every open.
    std::uint32_t ShortReadSeed = 0;
    std::uint16_t OpenError = 0;   ///< non-zero: every open answers it
    std::uint16_t ReadError = 0;   ///< non-zero: every read of a file from FailingRead on answers it
    int FailingRead = 0;           ///< the first failing read of each file, counted from 0
    std::uint16_t CloseError = 0;  ///< non-zero: every close answers it (the file is closed all the same)
    /// Set: the three failures above hit only the file of this path (as it is in Files).
    std::string FailingFile;
    int OpenLimit = 0;             ///< most files open at once; 0: no limit
    /// Non-zero: the current drive's current directory cannot be had, for this reason
    /// (a directory removed, one too long); its path is still used for paths asked.
    std::uint16_t CurrentDirectoryError = 0;

    // --- What was asked ----------------------------------------------------------
    std::vector<std::string> Patterns;      ///< every FindFirst pattern, as asked
    std::vector<std::string> Probes;        ///< every FileExists name, as asked
    std::vector<std::string> Opened;        ///< every name asked of OpenFileRead
    std::vector<std::uint16_t> SizesAsked;  ///< the size of every ReadBlock
    int OpenCount = 0;                      ///< successful opens
    int CloseCount = 0;                     ///< closes of an open handle
    int OpenHandles = 0;                    ///< files open now
    int EndedSearches = 0;                  ///< EndSearch calls

    /// Adds a file (archive bit set unless attribute says otherwise).
    void AddFile(std::string path, std::string contents, std::uint8_t attribute = AttrArchive);
    /// Adds a directory.
    void AddDirectory(std::string path);

    /// Every successful open in order, and the last one (there must be one).
    const std::vector<OpenedFile>& Opens() const { return opens_; }
    const OpenedFile& LastOpen() const { return opens_.back(); }
    /// Reads asked of all files, failed ones included.
    int ReadCalls() const { return static_cast<int>(SizesAsked.size()); }

    /// path as a full DOS path: completed with the current drive and its directory.
    std::string FullPath(std::string_view path) const;

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) override;
    std::uint16_t FindNext(SearchRecord& record) override;
    void SetSearchRecord(SearchRecord& record) override;
    void EndSearch(SearchRecord& record) override;
    bool FileExists(const Text& name) override;
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override;
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override;
    std::uint16_t CloseFile(FileHandle handle) override;
    Text EnvironmentValue(const Text& variable) override;
    Text ProgramPath() override;
    DosVersionNumber DosVersion() override;
    std::int32_t TimeOfDayMs() override;
    std::uint8_t CurrentDrive() override;
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override;
    std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) override;

private:
    struct Listing {
        std::vector<std::size_t> Found;  // places in Files
        std::size_t Next = 0;
        bool NamesAndKinds = false;      // no read-only bit, time or size delivered
    };
    std::vector<Listing> listings_;
    std::vector<OpenedFile> opens_;
    std::mt19937 shortReads_;

    const std::string* DirectoryOf(std::uint8_t drive) const;
    const Entry* Find(std::string_view path, std::size_t* place = nullptr) const;
    bool IsDirectory(const std::string& fullPath) const;
    OpenedFile* FileOf(FileHandle handle);
    bool Fails(std::size_t entry) const;
};

/// Puts a host in force for one scope and leaves none in force after.
class ScopedDosHost {
public:
    explicit ScopedDosHost(DosHost& host) { UseDosHost(&host); }
    ~ScopedDosHost() { UseDosHost(nullptr); }
    ScopedDosHost(const ScopedDosHost&) = delete;
    ScopedDosHost& operator=(const ScopedDosHost&) = delete;
};

}  // namespace gx::testing
