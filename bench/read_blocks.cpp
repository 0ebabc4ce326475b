// Reads every file named on the command line to its end in blocks of 8192 bytes, the
// block size GX reads with, and does nothing else: bench/compare's measure of what the
// block reads alone cost.
//
//   read_blocks FILE...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    static char block[8192];
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::perror(argv[i]);
            status = 1;
            continue;
        }
        ssize_t got = 0;
        while ((got = read(fd, block, sizeof block)) > 0) {
        }
        if (got < 0) {
            std::perror(argv[i]);
            status = 1;
        }
        close(fd);
    }
    return status;
}
