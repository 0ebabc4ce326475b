#pragma once
// The kernel's pseudo file systems (proc, sysfs, devtmpfs, devpts, cgroup and their
// kind) are views of the running system, not files: some of their entries read
// without end or block, some link back to the whole tree. A walk of the drive does
// not go into a directory where one is mounted.

namespace gx {

/// True when the directory name in the open directory directoryFd is the mount point
/// of a kernel pseudo file system. It asks the host about the file system there, so
/// it is meant only for an entry whose device differs from its directory's: the cost
/// falls on mount points alone. An entry the host cannot tell about counts as none.
bool IsKernelFileSystemMount(int directoryFd, const char* name);

}  // namespace gx
