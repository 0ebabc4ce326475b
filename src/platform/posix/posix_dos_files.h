#pragma once
// Inside the POSIX DOS host only: what the host's files (see posix_dos_files.cpp) keep
// between calls: the read-ahead of its own thread, the readers made for other threads,
// the file standard output writes to, and the directory files were last prepared in.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/read_ahead.h"

namespace gx {

class PosixThreadReader;

/// Bytes asked of the host at each read ahead unless set.
inline constexpr std::size_t DefaultReadAhead = 256 * 1024;

/// The regular file standard output writes to, asked once, by whichever thread opens a
/// file first: it stays the same for the whole run.
class StandardOutputFile {
public:
    /// True when info is that of the regular file standard output writes to.
    bool Is(const struct stat& info);

private:
    std::once_flag Asked;
    bool Regular = false;
    dev_t Device = 0;
    ino_t Inode = 0;
};

/// The directory part of the DOS name prepared last, with the host path its files are
/// prepared under; good while the same directory is the one listed last. The walk makes
/// every file of a directory ready in turn, and the DOS directory is then only compared,
/// not turned into a host path again.
struct ReadyDirectory {
    std::uint64_t Listing = 0;  ///< ListedDirectoryNumber() it was made for; 0: none
    std::string Dos;            ///< up to and with the last backslash
    std::string Host;           ///< with its last slash
};

/// The state of one host's files.
class HostFiles {
public:
    /// The read-ahead at its size unless set, no thread reader yet.
    HostFiles();
    /// Frees the read-ahead and the thread readers.
    ~HostFiles();
    HostFiles(const HostFiles&) = delete;
    HostFiles& operator=(const HostFiles&) = delete;

    ReadAheadBuffer ReadAhead;      ///< the read-ahead of the host's own thread
    StandardOutputFile Output;      ///< the file no open may read
    /// Every thread reader made, so that a new read-ahead size reaches them too.
    std::vector<std::unique_ptr<PosixThreadReader>> ThreadReaders;
    ReadyDirectory LastReadyDirectory;     ///< where files were last prepared
    std::string TypedName;                 ///< scratch: the name asked to open, as a host path as written
    void (*BlockReadHook)() = nullptr;     ///< start-up's wish at every block read
    int StandardInputFd = 0;               ///< where standard input's bytes are read from
    int StandardInputHandle = -1;          ///< the handle standard input is open as; -1 for none
};

}  // namespace gx
