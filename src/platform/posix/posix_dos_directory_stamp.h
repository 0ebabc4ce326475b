#pragma once
// Whether a directory read before is still as it was read. A listing kept for later
// (the names read to fold case, a search's listing, the walk's names and kinds) is
// used again only while its directory's stamp is unchanged: the same directory (device
// and inode) with the same modification time. An entry made, removed or renamed
// changes that time; a change inside an entry does not.

#include <sys/stat.h>

#include <ctime>

namespace gx {

/// A directory unchanged for this many seconds is settled: a change within the clock's
/// grain would show in its modification time by now. A kept listing is used again only
/// for a settled directory.
inline constexpr long SettledSeconds = 2;

/// A directory as it stood when it was read.
struct DirectoryStamp {
    dev_t Device = 0;     ///< the device it lies on
    ino_t Inode = 0;      ///< its inode on that device
    timespec Modified{};  ///< its modification time

    /// The stamp of what info describes.
    static DirectoryStamp Of(const struct stat& info) { return {info.st_dev, info.st_ino, info.st_mtim}; }

    /// True when info describes a directory, this same one, not modified since.
    bool Unchanged(const struct stat& info) const {
        return S_ISDIR(info.st_mode) && Device == info.st_dev && Inode == info.st_ino &&
               Modified.tv_sec == info.st_mtim.tv_sec && Modified.tv_nsec == info.st_mtim.tv_nsec;
    }

    /// True when the directory had been left unchanged for SettledSeconds by now.
    bool SettledNow() const {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec - Modified.tv_sec >= SettledSeconds;
    }
};

}  // namespace gx
