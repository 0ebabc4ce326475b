// Reads every regular file below a directory to its end in blocks of a chosen size and
// does nothing else: bench/compare's floor for a search that reads every byte. The
// walk lists names and kinds only (a stat only where the listing does not tell the
// kind), opens each file relative to its directory and reads into a page-aligned
// buffer, so no searcher that opens and reads every file can do with less.
//
//   read_blocks BLOCK_BYTES DIR...
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

unsigned char* Block = nullptr;
std::size_t BlockBytes = 0;
int Status = 0;

void ReadFile(int directory, const char* name) {
    const int fd = openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        std::perror(name);
        Status = 1;
        return;
    }
    ssize_t got = 0;
    while ((got = read(fd, Block, BlockBytes)) > 0) {
    }
    if (got < 0) {
        std::perror(name);
        Status = 1;
    }
    close(fd);
}

void Walk(int fd) {
    DIR* directory = fdopendir(fd);
    if (directory == nullptr) {
        close(fd);
        Status = 1;
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
            struct stat info {};
            if (fstatat(dirfd(directory), name, &info, 0) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            ReadFile(dirfd(directory), name);
        } else if (type == DT_DIR) {
            const int sub = openat(dirfd(directory), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub >= 0) Walk(sub);
        }
    }
    closedir(directory);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: read_blocks BLOCK_BYTES DIR...\n");
        return 2;
    }
    BlockBytes = std::strtoul(argv[1], nullptr, 10);
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t grain = page > 0 ? static_cast<std::size_t>(page) : 4096;
    Block = static_cast<unsigned char*>(
        std::aligned_alloc(grain, (BlockBytes + grain - 1) / grain * grain));
    if (BlockBytes == 0 || Block == nullptr) return 2;
    for (int i = 2; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(argv[i]);
            Status = 1;
            continue;
        }
        Walk(fd);
    }
    return Status;
}
