// How a kernel pseudo file system is told from one that holds files: by the type
// number the host reports for the file system of the mount point (statfs), checked
// against the kernel's own numbers for these file systems. devtmpfs reports the type
// of tmpfs, which does hold files, so a tmpfs mount point is looked up by its device
// in the mount table of the process (/proc/self/mountinfo), where devtmpfs has its
// own name. Without that table (no /proc) a devtmpfs counts as tmpfs: what it holds
// are devices and links to them, which a listing does not deliver anyway.
#include "platform/posix/kernel_file_systems.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace gx {

namespace {

// The kernel's type numbers of its pseudo file systems (as in linux/magic.h and the
// file systems' own sources).
constexpr unsigned long KernelFileSystemTypes[] = {
    0x9fa0,      // proc
    0x62656572,  // sysfs
    0x1cd1,      // devpts
    0x27e0eb,    // cgroup
    0x63677270,  // cgroup2
    0x64626720,  // debugfs
    0x74726163,  // tracefs
    0x73636673,  // securityfs
    0x6165676c,  // pstore
    0xcafe4a11,  // bpf
    0x62656570,  // configfs
    0x65735543,  // fusectl
    0x19800202,  // mqueue
    0x958458f6,  // hugetlbfs
    0x42494e4d,  // binfmt_misc
    0x0187,      // autofs: an automount point not yet mounted
    0xde5e81e4,  // efivarfs
    0xf97cff8c,  // selinuxfs
    0x6e736673,  // nsfs
    0x67596969,  // rpc_pipefs
};
constexpr unsigned long TmpfsType = 0x01021994;
constexpr unsigned long RamfsType = 0x858458f6;  // what devtmpfs is built on without tmpfs

bool IsKernelFileSystemType(unsigned long type) {
    return std::find(std::begin(KernelFileSystemTypes), std::end(KernelFileSystemTypes), type) !=
           std::end(KernelFileSystemTypes);
}

// True when the mount table names the file system on device devtmpfs. A line reads
// "ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS [TAGS...] - TYPE SOURCE OPTIONS".
bool IsDevtmpfsDevice(dev_t device) {
    std::FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (table == nullptr) return false;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, " %u:%u ", major(device), minor(device));
    bool devtmpfs = false;
    char line[4096];
    while (std::fgets(line, sizeof line, table) != nullptr) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        const char* numbers = std::strstr(line, wanted);
        const char* type = std::strstr(line, " - ");
        if (numbers != nullptr && type != nullptr && numbers < type) {
            devtmpfs = std::strncmp(type + 3, "devtmpfs ", 9) == 0;
            break;
        }
        // The rest of a line longer than the buffer is passed over.
        while (!whole && std::fgets(line, sizeof line, table) != nullptr &&
               std::strchr(line, '\n') == nullptr) {
        }
    }
    std::fclose(table);
    return devtmpfs;
}

}  // namespace

bool IsKernelFileSystemMount(int directoryFd, const char* name) {
    // O_PATH opens the mount point itself: nothing is read, no automount is set off.
    const int fd = openat(directoryFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct statfs system {};
    struct stat info {};
    const bool known = fstatfs(fd, &system) == 0 && fstat(fd, &info) == 0;
    close(fd);
    if (!known) return false;
    const unsigned long type = static_cast<unsigned long>(system.f_type);
    if (IsKernelFileSystemType(type)) return true;
    return (type == TmpfsType || type == RamfsType) && IsDevtmpfsDevice(info.st_dev);
}

}  // namespace gx
