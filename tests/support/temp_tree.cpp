/*
 * Builds real directories, files, fifos, sockets and links under one fresh root in /tmp, and
 * changes the working directory or an environment variable for one scope. The entry makers turn a
 * relative name into a host path through Path, create what is missing above it, and report failure
 * by throwing std::runtime_error. The two scoped guards change state that the whole process
 * shares, so nested guards must end in reverse order for the first values to come back.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace gx::testing {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

void MakeParents(const std::string& path) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error) throw std::runtime_error("cannot make the directories of " + path);
}

}  // namespace

TempTree::TempTree() {
    char pattern[] = "/tmp/gxXXXXXX";
    if (mkdtemp(pattern) == nullptr) Fail("cannot make", pattern);
    // Links in the path are resolved here, so root_ has the spelling the system reports for a
    // working directory inside the tree.
    root_ = fs::canonical(pattern).string();
    chmod(root_.c_str(), 0755);  // other users may look in (read-only checks)
}

// A nonzero result from remove ends the walk, so a directory whose mode a test has closed needs it
// opened again first.
TempTree::~TempTree() {
    // Depth first without following links; entries made unreadable are removed all the
    // same, since only their directory's mode counts.
    nftw(
        root_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

std::string TempTree::Path(std::string_view relative) const {
    return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

// With the root /tmp/gxAb12Cd, "w/a.txt" gives C:\tmp\gxAb12Cd\w\a.txt.
std::string TempTree::DosPath(std::string_view relative) const {
    std::string dos = "C:" + Path(relative);
    for (char& c : dos)
        if (c == '/') c = '\\';
    return dos;
}

void TempTree::Write(std::string_view relative, std::string_view bytes, mode_t mode) const {
    const std::string path = Path(relative);
    MakeParents(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) Fail("cannot write", path);
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    if (!written) Fail("cannot write", path);
    // Set only after the bytes are in, so that even mode 0 can be asked for; chmod also ignores
    // the umask, which open obeys.
    if (chmod(path.c_str(), mode) != 0) Fail("cannot change the mode of", path);
}

void TempTree::MakeDir(std::string_view relative) const {
    std::error_code error;
    fs::create_directories(Path(relative), error);
    if (error) throw std::runtime_error("cannot make " + Path(relative));
}

void TempTree::MakeFifo(std::string_view relative) const {
    const std::string path = Path(relative);
    MakeParents(path);
    if (mkfifo(path.c_str(), 0644) != 0) Fail("cannot make the fifo", path);
}

void TempTree::MakeSocket(std::string_view relative) const {
    const std::string path = Path(relative);
    MakeParents(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too, since the copy below takes size() + 1 bytes.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) Fail("cannot make a socket for", path);
    // bind creates the entry in the file system, and it stays there after the descriptor is
    // closed.
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (!bound) Fail("cannot bind", path);
}

// The target is stored as given and need not exist; a relative one is resolved from the link's own
// directory.
void TempTree::MakeLink(std::string_view target, std::string_view relative) const {
    const std::string path = Path(relative);
    MakeParents(path);
    if (symlink(std::string(target).c_str(), path.c_str()) != 0) Fail("cannot link", path);
}

ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& directory)
    : previous_(fs::current_path().string()) {
    fs::current_path(directory);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
    // The overload with an error code keeps the destructor from throwing if the previous directory
    // is gone.
    std::error_code ignored;
    fs::current_path(previous_, ignored);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const std::string& name, const std::string& value)
    : name_(name) {
    // The value is copied before setenv can invalidate the pointer; had_ tells a variable set to
    // empty from an absent one.
    if (const char* old = std::getenv(name.c_str())) {
        had_ = true;
        old_ = old;
    }
    setenv(name.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

}  // namespace gx::testing
