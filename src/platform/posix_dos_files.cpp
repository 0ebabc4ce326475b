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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/posix_dos.h"
#include "platform/posix_dos_paths.h"
#include "platform/read_ahead.h"

namespace gx {

namespace {

constexpr std::size_t DefaultReadAhead = 256 * 1024;

void (*BlockReadHook)() = nullptr;  // start-up's wish at every block read
ReadAheadBuffer HostReadAhead{.Capacity = DefaultReadAhead};

long ReadOfHost(int fd, void* buffer, std::size_t size) { return read(fd, buffer, size); }

// The regular file standard output writes to, asked once: it stays for the whole run.
struct OutputFile {
    bool Known = false;
    bool Regular = false;
    dev_t Device = 0;
    ino_t Inode = 0;
} StandardOutputFile;

// True when info is that of the file standard output writes to.
bool IsStandardOutput(const struct stat& info) {
    if (!StandardOutputFile.Known) {
        struct stat output {};
        StandardOutputFile.Known = true;
        StandardOutputFile.Regular = fstat(STDOUT_FILENO, &output) == 0 && S_ISREG(output.st_mode);
        StandardOutputFile.Device = output.st_dev;
        StandardOutputFile.Inode = output.st_ino;
    }
    return StandardOutputFile.Regular && StandardOutputFile.Device == info.st_dev &&
           StandardOutputFile.Inode == info.st_ino;
}

constexpr int OpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
std::string TypedName;  // scratch: the name asked to open, as a host path as written

// Opens name by its own name in the directory the walk last listed, still open, when
// name is an absolute path into that directory: the host then looks up one name, not
// the whole path again. -1 when it is not, or when that fails: the whole path is then
// tried, and says why.
int OpenInListedDirectory(std::string_view name) {
    if (!AbsoluteHostPathAsWritten(name, TypedName)) return -1;
    const std::size_t slash = TypedName.rfind('/');
    const std::string_view leaf = std::string_view(TypedName).substr(slash + 1);
    if (leaf.empty() || leaf == "." || leaf == "..") return -1;
    const std::string_view directory =
        slash == 0 ? std::string_view("/") : std::string_view(TypedName).substr(0, slash);
    const int directoryFd = ListedDirectoryFd(directory);
    return directoryFd < 0 ? -1 : openat(directoryFd, TypedName.c_str() + slash + 1, OpenFlags);
}

}  // namespace

void SetBlockReadHook(void (*hook)()) { BlockReadHook = hook; }

void SetReadAheadSize(std::size_t bytes) { SetReadAheadCapacity(HostReadAhead, bytes); }

bool PosixDosHost::FileExists(const Text& name) {
    if (UpToNul(name.View()).empty()) return false;
    bool regular = false;
    const std::uint16_t error = TryOnHost(name.View(), false, [&regular](const char* path) {
        struct stat info {};
        if (stat(path, &info) != 0) return errno;
        regular = S_ISREG(info.st_mode);
        return 0;
    });
    return error == 0 && regular;
}

std::uint16_t PosixDosHost::OpenFileRead(const Text& name, FileHandle& handle) {
    return OpenFileReadLong(name.View(), handle);
}

std::uint16_t PosixDosHost::OpenFileReadLong(std::string_view name, FileHandle& handle) {
    handle = InvalidFileHandle;
    if (UpToNul(name).empty()) return DosFileNotFound;
    int fd = OpenInListedDirectory(name);
    if (fd < 0) {
        const std::uint16_t error = TryOnHost(name, false, [&fd](const char* path) {
            fd = open(path, OpenFlags);
            return fd < 0 ? errno : 0;
        });
        if (error != 0) return error;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || IsStandardOutput(info)) {
        close(fd);
        return DosAccessDenied;
    }
    handle = fd;
    ClaimReadAhead(HostReadAhead, fd);
    return 0;
}

std::uint16_t PosixDosHost::ReadBlock(FileHandle handle, unsigned char* buffer,
                                      std::uint16_t size, std::uint16_t& delivered) {
    // A long file writes nothing to the screen between its blocks: the hook lets the
    // screen send what the last writes changed once its frame is due.
    if (BlockReadHook != nullptr) BlockReadHook();
    std::size_t got = 0;
    const int error = ReadThrough(HostReadAhead, handle, buffer, size, got, ReadOfHost);
    delivered = static_cast<std::uint16_t>(got);
    if (error == 0) return 0;
    return error == EBADF ? DosInvalidHandle : DosReadFault;
}

std::uint16_t PosixDosHost::ReadBlockInPlace(FileHandle handle, unsigned char* buffer,
                                             std::uint16_t size, const unsigned char*& data,
                                             std::uint16_t& delivered) {
    if (BlockReadHook != nullptr) BlockReadHook();  // as before every block read
    std::size_t got = 0;
    const int error = ReadInPlace(HostReadAhead, handle, buffer, size, data, got, ReadOfHost);
    delivered = static_cast<std::uint16_t>(got);
    if (error == 0) return 0;
    return error == EBADF ? DosInvalidHandle : DosReadFault;
}

std::uint16_t PosixDosHost::CloseFile(FileHandle handle) {
    ReleaseReadAhead(HostReadAhead, handle);
    if (close(handle) == 0) return 0;
    if (errno == EBADF) return DosInvalidHandle;
    return errno == EINTR ? 0 : DosReadFault;  // after EINTR the descriptor is gone on Linux
}

}  // namespace gx
