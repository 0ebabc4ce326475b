// Files on a POSIX host.
//
// - A file exists for DOS when it is a regular file (a link to one counts): a
//   directory, a FIFO, a device or a socket is no file GX could read. Files are opened
//   for reading only, without blocking and without becoming the controlling terminal,
//   and anything that is not a regular file at the moment of opening is refused. A file
//   named by an absolute path into the directory the walk listed last is opened by its
//   own name in that directory, which the listing left open; when that fails, by its
//   whole path, which says why.
// - GX's own standard output is refused too, as grep does: a report written into a file
//   of the tree it searches would otherwise be read while it grows, and every match
//   read from it written to it again, without end.
// - A read fails with 6 on a bad handle and 30 on anything else; a read interrupted by
//   a signal is tried again. Before every block read the hook set at start-up is called.
// - The file opened while no other is being read gets the read-ahead buffer: the host
//   is asked for 256 KB at a time and the blocks are handed out from there, as they
//   would come from the file itself (see read_ahead.h), left in the read-ahead buffer
//   where the caller allows it. A file opened beside it is read directly, so neither
//   loses bytes to the other.
// - Standard input is read as a file (/U), whatever it is, from a descriptor of its
//   own, so that its close leaves standard input open; it is read directly, as a pipe
//   gives its bytes, and never on a reader thread; not at all when it is the file
//   standard output writes to. A pipe may keep a read waiting as long as its writer
//   likes, so the wait gives the block-read hook its turns: every 20 ms for a while,
//   so that the picture held back goes out whole, then at every signal that
//   interrupts it (Ctrl-Break is acted on there, a resize shown).
// - Files may also be read on other threads, each with a reader of its own: the walk's
//   thread makes a file of the directory it just listed ready as that directory's
//   opened path and the file's name, and the reader opens it with the same flags and
//   checks and reads it through a read-ahead buffer of its own.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_dos_kept_listings.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/posix_dos_files.h"
#include "platform/posix/posix_dos_paths.h"
#include "platform/posix/read_ahead.h"

namespace gx {

namespace {

long ReadOfHost(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }

constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The checks after every open: only a regular file that is not standard output is
// read. 0, or the DOS error with fd closed: standard output's own file is a sharing
// violation, which the search passes over without a word, anything else denied.
std::uint16_t AcceptOpened(int fd, StandardOutputFile& output) {
    struct stat info {};
    std::uint16_t refused = 0;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        refused = DosAccessDenied;
    } else if (output.Is(info)) {
        refused = DosSharingViolation;
    }
    if (refused != 0) close(fd);
    return refused;
}

std::uint16_t DosReadError(int error) {
    if (error == 0) return 0;
    return error == EBADF ? DosInvalidHandle : DosReadFault;
}

// A block read, a block read in place and a close of a file read through buffer.
std::uint16_t ReadBlockThrough(ReadAheadBuffer& buffer, int fd, unsigned char* block, std::uint16_t size,
                               std::uint16_t& delivered) {
    std::size_t got = 0;
    const int error = ReadThrough(buffer, fd, block, size, got, ReadOfHost);
    delivered = static_cast<std::uint16_t>(got);
    return DosReadError(error);
}

std::uint16_t ReadBlockInPlaceThrough(ReadAheadBuffer& buffer, int fd, unsigned char* block,
                                      std::uint16_t size, const unsigned char*& data,
                                      std::uint16_t& delivered) {
    std::size_t got = 0;
    const int error = ReadInPlace(buffer, fd, block, size, data, got, ReadOfHost);
    delivered = static_cast<std::uint16_t>(got);
    return DosReadError(error);
}

std::uint16_t CloseReadThrough(ReadAheadBuffer& buffer, int fd) {
    ReleaseReadAhead(buffer, fd);
    if (close(fd) == 0) return 0;
    if (errno == EBADF) return DosInvalidHandle;
    return errno == EINTR ? 0 : DosReadFault;  // after EINTR the descriptor is gone on Linux
}

}  // namespace

// A reader of its own for a thread that reads files beside the host's thread: the same
// open and checks, the same read-ahead in a buffer of its own, and no block-read hook,
// which belongs to the host's thread.
class PosixThreadReader final : public ThreadFileReader {
public:
    PosixThreadReader(std::size_t readAhead, StandardOutputFile& output)
        : ReadAhead{.Capacity = readAhead}, Output(output) {
        ReadyName.reserve(HostPathText::MaxLength + 1);
    }
    ~PosixThreadReader() override { FreeReadAheadRoom(ReadAhead); }
    PosixThreadReader(const PosixThreadReader&) = delete;
    PosixThreadReader& operator=(const PosixThreadReader&) = delete;
    std::uint16_t OpenReadyFile(std::string_view ready, FileHandle& handle) override {
        handle = InvalidFileHandle;
        ReadyName.assign(ready);
        const int fd = open(ReadyName.c_str(), OpenFlags);
        if (fd < 0) return DosErrorOf(errno);
        if (const std::uint16_t refused = AcceptOpened(fd, Output)) return refused;
        handle = fd;
        ClaimReadAhead(ReadAhead, fd);
        return 0;
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        return ReadBlockThrough(ReadAhead, handle, buffer, size, delivered);
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        return ReadBlockInPlaceThrough(ReadAhead, handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return CloseReadThrough(ReadAhead, handle); }
    void SetReadAhead(std::size_t bytes) { SetReadAheadCapacity(ReadAhead, bytes); }

private:
    ReadAheadBuffer ReadAhead;
    StandardOutputFile& Output;  // the host's
    std::string ReadyName;       // the ready name, NUL-ended for the host
};

bool StandardOutputFile::Is(const struct stat& info) {
    std::call_once(Asked, [this] {
        struct stat output {};
        Regular = fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode);
        Device = output.st_dev;
        Inode = output.st_ino;
    });
    return Regular && Device == info.st_dev && Inode == info.st_ino;
}

HostFiles::HostFiles() : ReadAhead{.Capacity = DefaultReadAhead} {}

HostFiles::~HostFiles() { FreeReadAheadRoom(ReadAhead); }

namespace {

// Opens name by its own name in the directory the walk last listed, still open, when
// name is an absolute path into that directory: the host then looks up one name, not
// the whole path again. -1 when it is not, or when that fails: the whole path is then
// tried, and says why.
int OpenInListedDirectory(std::string_view name, std::string& typed, const KeptListings& kept) {
    if (!AbsoluteHostPathAsWritten(name, typed)) return -1;
    const std::size_t slash = typed.rfind('/');
    const std::string_view leaf = std::string_view(typed).substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return -1;
    const std::string_view directory =
        slash == 0 ? std::string_view("/") : std::string_view(typed).substr(0, slash);
    const int directoryFd = kept.ListedDirectoryFd(directory);
    return directoryFd < 0 ? -1 : openat(directoryFd, typed.c_str() + slash + 1, OpenFlags);
}

// ready, the host directory and the file's own name leaf; false when leaf names no file
// of it, or the whole is too long.
bool JoinReady(const std::string& directory, std::string_view leaf, HostPathText& ready) {
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string_view::npos) return false;
    if (directory.size() + leaf.size() > HostPathText::MaxLength) return false;
    ready.Assign(directory);
    ready.Append(leaf);
    return true;
}

}  // namespace

void PosixDosHost::SetBlockReadHook(void (*hook)()) { Files->BlockReadHook = hook; }

void PosixDosHost::SetReadAheadSize(std::size_t bytes) {
    SetReadAheadCapacity(Files->ReadAhead, bytes);
    for (const std::unique_ptr<PosixThreadReader>& reader : Files->ThreadReaders) reader->SetReadAhead(bytes);
}

ThreadFileReader* PosixDosHost::ThreadReader(unsigned n) {
    while (Files->ThreadReaders.size() <= n)
        Files->ThreadReaders.push_back(std::make_unique<PosixThreadReader>(Files->ReadAhead.Capacity, Files->Output));
    return Files->ThreadReaders[n].get();
}

// A file of the directory the walk listed last is prepared as that directory's path
// as it was opened and the file's own name, which any thread can open; the file the
// host would open by its own name there.
bool PosixDosHost::PrepareForReader(std::string_view name, HostPathText& ready) {
    const std::string_view dos = UpToNul(name);
    const std::size_t backslash = dos.rfind('\\');
    ReadyDirectory& last = Files->LastReadyDirectory;
    std::string& typed = Files->TypedName;
    if (backslash != std::string_view::npos && last.Listing != 0 && last.Listing == Kept->ListedDirectoryNumber() &&
        dos.substr(0, backslash + 1) == last.Dos)
        return JoinReady(last.Host, dos.substr(backslash + 1), ready);

    if (!AbsoluteHostPathAsWritten(name, typed)) return false;
    const std::size_t slash = typed.rfind('/');
    const std::string_view directory =
        slash == 0 ? std::string_view("/") : std::string_view(typed).substr(0, slash);
    const std::string* opened = Kept->ListedDirectoryOpenedAs(directory);
    if (opened == nullptr || opened->empty()) return false;
    last.Listing = 0;
    last.Host = *opened;
    if (last.Host.back() != '/') last.Host.push_back('/');
    if (backslash != std::string_view::npos) {
        last.Dos.assign(dos.substr(0, backslash + 1));
        last.Listing = Kept->ListedDirectoryNumber();
    }
    return JoinReady(last.Host, std::string_view(typed).substr(slash + 1), ready);
}

bool PosixDosHost::FileExists(const Text& name) {
    if (UpToNul(name.View()).empty()) return false;
    bool regular = false;
    const HostTry found = Paths->TryOnHost(name.View(), false, [&regular](const char* path) {
        struct stat info {};
        if (stat(path, &info) != 0) return errno;
        regular = S_ISREG(info.st_mode);
        return 0;
    });
    return found.Error == 0 && regular;
}

std::uint16_t PosixDosHost::OpenFileRead(const Text& name, FileHandle& handle) {
    return OpenFileReadLong(name.View(), handle);
}

std::uint16_t PosixDosHost::OpenFileReadLong(std::string_view name, FileHandle& handle) {
    handle = InvalidFileHandle;
    if (UpToNul(name).empty()) return DosFileNotFound;
    int fd = OpenInListedDirectory(name, Files->TypedName, *Kept);
    if (fd < 0) {
        const HostTry found = Paths->TryOnHost(name, false, [&fd](const char* path) {
            fd = open(path, OpenFlags);
            return fd < 0 ? errno : 0;
        });
        if (found.Error != 0) return found.Error;
    }
    if (const std::uint16_t refused = AcceptOpened(fd, Files->Output)) return refused;
    handle = fd;
    ClaimReadAhead(Files->ReadAhead, fd);
    return 0;
}

bool PosixDosHost::DirectoryExists(std::string_view path) {
    if (UpToNul(path).empty()) return false;
    bool directory = false;
    const HostTry found = Paths->TryOnHost(path, true, [&directory](const char* hostPath) {
        struct stat info {};
        if (stat(hostPath, &info) != 0) return errno;
        directory = S_ISDIR(info.st_mode);
        return 0;
    });
    return found.Error == 0 && directory;
}

void PosixDosHost::ReadStandardInputFrom(int fd) { Files->StandardInputFd = fd; }

std::uint16_t PosixDosHost::OpenStandardInput(FileHandle& handle) {
    handle = InvalidFileHandle;
    const int fd = fcntl(Files->StandardInputFd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) return DosErrorOf(errno);
    // The file the report is written to is not read back, as in the walk, and without
    // a word.
    struct stat info {};
    if (fstat(fd, &info) == 0 && Files->Output.Is(info)) {
        close(fd);
        return DosSharingViolation;
    }
    handle = fd;
    Files->StandardInputHandle = fd;
    return 0;
}

namespace {

// True when handle is the one standard input is open as.
bool IsStandardInputHandle(const HostFiles& files, FileHandle handle) {
    return handle >= 0 && handle == files.StandardInputHandle;
}

constexpr int StandardInputTendMs = 20;  // between two turns of the hook while a pipe is quiet
constexpr int StandardInputTendRounds = 10;  // turns before the wait sleeps until a signal

// Waits until fd has bytes, has ended or failed, giving hook (if any) its turns.
void WaitForStandardInput(int fd, void (*hook)()) {
    int quiet = 0;
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int got = poll(&ready, 1, quiet < StandardInputTendRounds ? StandardInputTendMs : -1);
        if (got > 0 || (got < 0 && errno != EINTR)) return;  // the read says which
        quiet = got < 0 ? 0 : quiet + 1;
        if (hook != nullptr) hook();
    }
}

// A read of standard input, which waits as long as its pipe does, giving hook (if any)
// its turns while it waits.
std::uint16_t ReadStandardInputBlock(int fd, unsigned char* buffer, std::uint16_t size, std::uint16_t& delivered,
                                     void (*hook)()) {
    delivered = 0;
    WaitForStandardInput(fd, hook);
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0) {
            delivered = static_cast<std::uint16_t>(got);
            return 0;
        }
        if (errno != EINTR) return DosReadError(errno);
        if (hook != nullptr) hook();
    }
}

}  // namespace

std::uint16_t PosixDosHost::ReadBlock(FileHandle handle, unsigned char* buffer,
                                      std::uint16_t size, std::uint16_t& delivered) {
    // A long file writes nothing to the screen between its blocks: the hook lets the
    // screen send what the last writes changed once its frame is due.
    if (Files->BlockReadHook != nullptr) Files->BlockReadHook();
    if (IsStandardInputHandle(*Files, handle))
        return ReadStandardInputBlock(handle, buffer, size, delivered, Files->BlockReadHook);
    return ReadBlockThrough(Files->ReadAhead, handle, buffer, size, delivered);
}

std::uint16_t PosixDosHost::ReadBlockInPlace(FileHandle handle, unsigned char* buffer,
                                             std::uint16_t size, const unsigned char*& data,
                                             std::uint16_t& delivered) {
    if (Files->BlockReadHook != nullptr) Files->BlockReadHook();  // as before every block read
    if (IsStandardInputHandle(*Files, handle)) {
        data = buffer;
        return ReadStandardInputBlock(handle, buffer, size, delivered, Files->BlockReadHook);
    }
    return ReadBlockInPlaceThrough(Files->ReadAhead, handle, buffer, size, data, delivered);
}

std::uint16_t PosixDosHost::CloseFile(FileHandle handle) {
    if (IsStandardInputHandle(*Files, handle)) Files->StandardInputHandle = -1;
    return CloseReadThrough(Files->ReadAhead, handle);
}

}  // namespace gx
