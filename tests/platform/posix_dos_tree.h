#pragma once
// A small temporary directory tree for the host DOS services' tests: made fresh for
// each test, removed after it, with helpers that name its entries in DOS form.

#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix_dos.h"

namespace gx::testing {

class TempTree : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/gx-dos-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
        chmod(root_.c_str(), 0755);  // other users may look in (read-only checks)
        UseDosHost(&PosixDos());
    }
    void TearDown() override {
        UseDosHost(nullptr);
        nftw(
            root_.c_str(),
            [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }

    /// The host path of relative inside the tree.
    std::string Host(const std::string& relative) const {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }
    /// The DOS path of relative (host form, '/' between names) inside the tree.
    Text Dos(const std::string& relative) const { return DosPathOf(Host(relative)); }

    void MakeDirectory(const std::string& relative) {
        ASSERT_EQ(mkdir(Host(relative).c_str(), 0755), 0) << relative;
    }
    void MakeFile(const std::string& relative, const std::string& content = "x",
                  mode_t mode = 0644) {
        const int fd = open(Host(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0) << relative;
        ASSERT_EQ(write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        close(fd);
        chmod(Host(relative).c_str(), mode);
    }
    void MakeFifo(const std::string& relative) {
        ASSERT_EQ(mkfifo(Host(relative).c_str(), 0644), 0) << relative;
    }
    void MakeSocket(const std::string& relative) {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = Host(relative);
        ASSERT_LT(path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    void MakeLink(const std::string& target, const std::string& relative) {
        ASSERT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0) << relative;
    }

    std::string root_;
};

}  // namespace gx::testing
