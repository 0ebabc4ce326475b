#pragma once
// The DOS services GX relies on: directory search, file attributes, read-only file
// access in blocks, the environment, the program's own path, the version, the time
// of day and the current drive and directory. Paths are DOS
// paths (drive C:, backslashes); how they reach the host is the platform's business.
//
// All of it goes through one DosHost put in use at start-up, so that the layers
// above know only this interface and tests can put a fake in its place (a fixed
// current directory, a block read that fails at a chosen block). The host comes in
// three parts (files, environment, reader threads), and each caller asks for the one
// it uses.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// DOS error codes GX meets.
inline constexpr std::uint16_t DosFileNotFound = 2;
inline constexpr std::uint16_t DosPathNotFound = 3;
inline constexpr std::uint16_t DosTooManyOpenFiles = 4;
inline constexpr std::uint16_t DosAccessDenied = 5;
inline constexpr std::uint16_t DosInvalidHandle = 6;
inline constexpr std::uint16_t DosNoMoreFiles = 18;
inline constexpr std::uint16_t DosReadFault = 30;
/// The file is the one the report is being written to, which no search reads.
inline constexpr std::uint16_t DosSharingViolation = 32;

/// Directory entry attribute bits.
inline constexpr std::uint8_t AttrReadOnly = 1;
inline constexpr std::uint8_t AttrHidden = 2;
inline constexpr std::uint8_t AttrSystem = 4;
inline constexpr std::uint8_t AttrVolumeLabel = 8;
inline constexpr std::uint8_t AttrDirectory = 16;
inline constexpr std::uint8_t AttrArchive = 32;
/// All six bits: every kind of entry is delivered.
inline constexpr std::uint8_t AttrAll = 63;
/// Not a DOS bit: added to a search's attributes, it asks for names and kinds only, for
/// a walk that uses nothing else. The same entries come in the same order with the same
/// names and kind bits (directory, label, hidden, archive); the read-only bit is not
/// set, and Time and Size are 0.
inline constexpr std::uint8_t SearchNamesAndKinds = 128;

/// Drive numbers: 1 is A, 3 is C; 0 stands for the current drive.
inline constexpr std::uint8_t DriveC = 3;

/// The host's handle of an open file.
using FileHandle = int;
inline constexpr FileHandle InvalidFileHandle = -1;

/// One directory search in progress. Each search keeps its own place, so a search
/// resumes correctly after a nested one. Not copyable: the place is its own.
struct SearchRecord {
    std::uint8_t Attribute = 0;  ///< of the entry found: AttrDirectory, AttrHidden, ...
    std::uint32_t Time = 0;      ///< DOS packed date and time of the entry
    std::uint32_t Size = 0;      ///< size in bytes, cut to 32 bits
    Text Name;                   ///< the entry's whole name (host names are not 8.3)
    std::int32_t HostSlot = -1;  ///< the platform's listing for this search; -1 for none

    SearchRecord() = default;
    SearchRecord(const SearchRecord&) = delete;
    SearchRecord& operator=(const SearchRecord&) = delete;
    ~SearchRecord();
};

/// The DOS version; the host reports 5.0.
struct DosVersionNumber {
    std::uint8_t Major = 0;
    std::uint8_t Minor = 0;
};

/// The reads of a file already open, and its close: all a file's reader asks of the
/// host. The host's files are read through one (DosFiles); a host whose files may be
/// read on other threads gives each such thread a reader of its own
/// (DosReaderThreads::ThreadReader).
class DosFileReader {
public:
    virtual ~DosFileReader() = default;
    /// Reads up to size bytes; delivered is 0 at the end. 0 or a DOS error code.
    virtual std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer,
                                    std::uint16_t size, std::uint16_t& delivered) = 0;
    /// Reads as ReadBlock does, the same bytes, but a reader that holds them already may
    /// leave them where they are: data points at the bytes delivered (into buffer or
    /// into the reader's own room), valid until the next read or close of the handle.
    /// Every reader says which it does; one that holds no bytes of its own may call this
    /// one, which reads into buffer through ReadBlock.
    virtual std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer,
                                           std::uint16_t size, const unsigned char*& data,
                                           std::uint16_t& delivered) = 0;
    /// Closes the handle; 0 or a DOS error code.
    virtual std::uint16_t CloseFile(FileHandle handle) = 0;
};

/// A reader that works on a thread of its own, beside the host's thread: it opens the
/// files its host prepared for it (DosReaderThreads::PrepareForReader), reads and
/// closes them, and touches nothing the host's own calls use.
class ThreadFileReader : public DosFileReader {
public:
    /// Opens the file ready names, as the host's OpenFileReadLong would open the name it
    /// was prepared from; 0 or a DOS error code.
    virtual std::uint16_t OpenReadyFile(std::string_view ready, FileHandle& handle) = 0;
};

// The host's services in three parts, so that each caller sees only what it uses. Every
// call is pure: a host, a fake or a forwarder says what each one does, and none falls
// back on a default that would answer differently (a long name cut short, no readers).

/// Files and directory searches: finding entries, opening files for reading, and (as a
/// DosFileReader) reading and closing them on the host's thread.
class DosFiles : public DosFileReader {
public:
    /// Starts a search for pattern (cut to 79 bytes); 0 when an entry lies in record.
    virtual std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes,
                                    SearchRecord& record) = 0;
    /// Starts a search for pattern however long, nothing cut (the host's own paths, /U);
    /// 0 when an entry lies in record.
    virtual std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                        SearchRecord& record) = 0;
    /// Continues record's own search; 0 when an entry lies in record.
    virtual std::uint16_t FindNext(SearchRecord& record) = 0;
    /// Makes record the transfer area again after a nested search.
    virtual void SetSearchRecord(SearchRecord& record) = 0;
    /// Gives back what the platform keeps for record's search.
    virtual void EndSearch(SearchRecord& record) = 0;
    /// True when name is an existing entry that is neither a directory nor a label.
    virtual bool FileExists(const Text& name) = 0;
    /// Opens name for reading only; 0 or a DOS error code.
    virtual std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) = 0;
    /// Opens name, however long, for reading only (the host's own paths, /U); 0 or a DOS
    /// error code.
    virtual std::uint16_t OpenFileReadLong(std::string_view name, FileHandle& handle) = 0;
    /// True when path, however long, names an existing directory (the host's own paths, /U).
    virtual bool DirectoryExists(std::string_view path) = 0;
    /// Opens the run's standard input to be read as a file is (/U), whatever it is: a
    /// pipe, a file, a terminal; 0 or a DOS error code. Closed as any file is.
    virtual std::uint16_t OpenStandardInput(FileHandle& handle) = 0;
};

/// The environment, the clock and the program: what the machine says of itself and of
/// where the program stands.
class DosEnvironment {
public:
    virtual ~DosEnvironment() = default;
    /// The value of variable (upper-cased, cut to 31), empty when absent.
    virtual Text EnvironmentValue(const Text& variable) = 0;
    /// Element n (from 1) of PATH in DOS form, read from the whole of PATH however long
    /// it is (see SearchPathElementOf); false past the last.
    virtual bool SearchPathElement(std::uint16_t n, Text& element) = 0;
    /// The running program's own full path.
    virtual Text ProgramPath() = 0;
    /// The DOS version.
    virtual DosVersionNumber DosVersion() = 0;
    /// Milliseconds since midnight, in steps of 10.
    virtual std::int32_t TimeOfDayMs() = 0;
    /// The current drive: 1 is A, 3 is C.
    virtual std::uint8_t CurrentDrive() = 0;
    /// The current directory of drive (0 = current) as a full path such as C:\WORK;
    /// false when the drive has none.
    virtual bool CurrentDirectory(std::uint8_t drive, Text& directory) = 0;
    /// The current directory of drive as CurrentDirectory gives it; 0, or the DOS error
    /// code of why it cannot be had (DosPathNotFound when the drive has none).
    virtual std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) = 0;
};

/// What a host offers a search that reads files on threads beside its own: readers of
/// their own for those threads, names prepared for them, and listing ahead. A host
/// that reads on its own thread only says so: no reader, nothing prepared.
class DosReaderThreads {
public:
    virtual ~DosReaderThreads() = default;
    /// The reader of thread n (from 0), the same one every time n is asked for: made at
    /// the first ask and kept by the host as long as the host lives (a reader may still
    /// be reading when the program ends); nullptr when this host reads files on its own
    /// thread only.
    virtual ThreadFileReader* ThreadReader(unsigned n) = 0;
    /// Fills ready with what a thread reader needs to open name (as OpenFileReadLong
    /// takes it) from another thread, as the host would open it now; false when that
    /// cannot be said here, and the file is then opened on the host's own thread.
    virtual bool PrepareForReader(std::string_view name, HostPathText& ready) = 0;
    /// With threads > 0, lets the host list ahead, on that many threads of its own, the
    /// directories a walk will search next: once a search for names and kinds lists a
    /// directory, its subdirectories that are not hidden; a later such search of one of
    /// them takes the listing made ahead as if it had read the directory then. With 0,
    /// no more, and what was listed ahead is dropped. A host may list nothing ahead.
    virtual void ListAhead(unsigned threads) = 0;
};

/// Everything GX asks of DOS, as one host put in use. The real one runs on the host;
/// tests replace it.
class DosHost : public DosFiles, public DosEnvironment, public DosReaderThreads {};

/// Element n (from 1) of searchPath, a search path in DOS form (elements separated by
/// ';', empty ones kept); false past the last. The one way PATH is split.
bool SearchPathElementOf(std::string_view searchPath, std::uint16_t n, Text& element);

/// The host in use, whole: the one the platform put in use at start-up, or a
/// test's. GX's own callers ask for the part they use (below). Asking with none in
/// force is a fault of the program and aborts it.
DosHost& ActiveDosHost();
/// The files and directory searches of the host in use.
DosFiles& ActiveDosFiles();
/// The environment, clock and program of the host in use.
DosEnvironment& ActiveDosEnvironment();
/// The reader threads' part of the host in use.
DosReaderThreads& ActiveReaderThreads();
/// Puts host in use; nullptr leaves none.
void UseDosHost(DosHost* host);

// The operations as the rest of GX calls them; each goes to the host in use.
std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record);
std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes, SearchRecord& record);
std::uint16_t FindNext(SearchRecord& record);
void SetSearchRecord(SearchRecord& record);
bool FileExists(const Text& name);
bool DirectoryExists(std::string_view path);
Text EnvironmentValue(const Text& variable);
bool SearchPathElement(std::uint16_t n, Text& element);
Text ProgramPath();
DosVersionNumber DosVersion();
std::int32_t TimeOfDayMs();
std::uint8_t CurrentDrive();
bool CurrentDirectory(std::uint8_t drive, Text& directory);
std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory);

}  // namespace gx
