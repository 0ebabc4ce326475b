#pragma once
// A kernel file system mounted on a directory for the length of a test, in a mount
// namespace of the test process's own: no other process sees the mount, and it goes
// with the process even should the test die before unmounting it. Mounting needs
// root; where the host refuses, Refusal() says why, for the test's skip message.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace gxtest {

/// Puts this process in a private mount namespace of its own, once. Empty when done;
/// otherwise why it could not be.
inline const std::string& InOwnMountNamespace() {
    static const std::string refusal = [] {
        if (unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making / private: ") + std::strerror(errno);
        return std::string();
    }();
    return refusal;
}

class MountedFileSystem {
public:
    /// Mounts a file system of type (proc, sysfs, tmpfs...) on directory, which must exist,
    /// with the file system's own options ("size=64k" for tmpfs) when given.
    MountedFileSystem(const std::string& type, const std::string& directory, const std::string& options = "")
        : directory_(directory) {
        refusal_ = InOwnMountNamespace();
        const void* data = options.empty() ? nullptr : options.c_str();
        if (refusal_.empty() && mount(type.c_str(), directory.c_str(), type.c_str(), 0, data) != 0)
            refusal_ = "mount -t " + type + ": " + std::strerror(errno);
    }
    /// Unmounted lazily, as umount -l does, so that nothing still open holds it.
    ~MountedFileSystem() {
        if (refusal_.empty()) umount2(directory_.c_str(), MNT_DETACH);
    }
    MountedFileSystem(const MountedFileSystem&) = delete;
    MountedFileSystem& operator=(const MountedFileSystem&) = delete;

    /// Empty when mounted; otherwise why not.
    const std::string& Refusal() const { return refusal_; }

private:
    std::string directory_;
    std::string refusal_;
};

}  // namespace gxtest
