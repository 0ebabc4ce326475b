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
// directory, the current drive) and compared ignoring ASCII case; the long forms of the
// search and the open take the whole pattern or name, as the real host's do.
//
// It has thread readers too, so that the search with reader threads runs on a memory
// tree: a name is prepared as its full path, and a reader opens, reads and closes it
// as the host would, with the same short reads and failures. Readers read the tree and
// the settings without a lock, so neither may change while readers run; what opens,
// reads and closes write (the records of what was asked, the open files and their
// places) is guarded by one lock, whichever thread asks. Read the records once the
// readers are stopped.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
        const ThreadFileReader* Reader = nullptr;  ///< the thread reader that opened it; nullptr: the host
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
    /// Set: standard input is the file of this path (as it is in Files), opened as it is;
    /// empty: standard input cannot be opened.
    std::string StandardInputFile;

    // --- What was asked ----------------------------------------------------------
    std::vector<std::string> Patterns;      ///< every search pattern (FindFirst, FindFirstLong), as asked
    std::vector<std::string> Probes;        ///< every FileExists name, as asked
    std::vector<std::string> Opened;        ///< every name asked to open, as asked (a reader's: ready)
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
    std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) override;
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
    /// Reads into buffer, as ReadBlock does: the host keeps no block of its own.
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override;
    std::uint16_t CloseFile(FileHandle handle) override;
    Text EnvironmentValue(const Text& variable) override;
    /// From the whole of Environment["PATH"], however long.
    bool SearchPathElement(std::uint16_t n, Text& element) override;
    Text ProgramPath() override;
    DosVersionNumber DosVersion() override;
    std::int32_t TimeOfDayMs() override;
    std::uint8_t CurrentDrive() override;
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override;
    std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) override;
    /// A reader of this host's tree, kept with the host; a copy of the host has none.
    ThreadFileReader* ThreadReader(unsigned n) override;
    /// ready is name's full path; false when that is longer than a ready name holds.
    bool PrepareForReader(std::string_view name, HostPathText& ready) override;
    /// Lists nothing ahead: every search reads the tree as it is then.
    void ListAhead(unsigned threads) override;

private:
    class Reader;
    // What a copy of the host does not take: the lock, and the thread readers, which
    // read the host they were made for.
    struct Unshared {
        std::mutex Lock;  // over opens_, the records of opens, reads and closes, the counts
        std::vector<std::unique_ptr<ThreadFileReader>> Readers;
        Unshared() = default;
        Unshared(const Unshared&) {}
        Unshared& operator=(const Unshared&) { return *this; }
    };
    struct Listing {
        std::vector<std::size_t> Found;  // places in Files
        std::size_t Next = 0;
        bool NamesAndKinds = false;      // no read-only bit, time or size delivered
    };
    std::vector<Listing> listings_;
    std::vector<OpenedFile> opens_;
    std::mt19937 shortReads_;  // the host's own; each thread reader has its own
    Unshared unshared_;

    const std::string* DirectoryOf(std::uint8_t drive) const;
    const Entry* Find(std::string_view path, std::size_t* place = nullptr) const;
    bool IsDirectory(const std::string& fullPath) const;
    std::uint16_t Search(std::string_view pattern, std::uint8_t attributes, SearchRecord& record);
    // The open, read and close of the host (reader nullptr) or of one of its readers.
    std::uint16_t Open(std::string_view name, const ThreadFileReader* reader, std::mt19937& shortReads,
                       FileHandle& handle);
    std::uint16_t Read(const ThreadFileReader* reader, std::mt19937& shortReads, FileHandle handle,
                       unsigned char* buffer, std::uint16_t size, std::uint16_t& delivered);
    std::uint16_t Close(const ThreadFileReader* reader, FileHandle handle);
    OpenedFile* FileOf(FileHandle handle, const ThreadFileReader* reader);
    bool Fails(std::size_t entry) const;
};

/// Puts a host in use for one scope and leaves none in use after.
class ScopedDosHost {
public:
    explicit ScopedDosHost(DosHost& host) { UseDosHost(&host); }
    ~ScopedDosHost() { UseDosHost(nullptr); }
    ScopedDosHost(const ScopedDosHost&) = delete;
    ScopedDosHost& operator=(const ScopedDosHost&) = delete;
};

}  // namespace gx::testing
