#pragma once
// The host DOS services' tests on a small temporary tree: made fresh for each test,
// removed after it, with the real host in force and helpers that name its entries in
// DOS form.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix_dos.h"
#include "support/memory_dos_host.h"
#include "support/temp_tree.h"

namespace gx::testing {

class HostTreeTest : public ::testing::Test {
protected:
    TempTree tree_;
    const std::string root_ = tree_.Path();
    ScopedDosHost inForce_{PosixDos()};

    /// The host path of relative inside the tree.
    std::string Host(const std::string& relative) const { return tree_.Path(relative); }
    /// The DOS path of relative (host form, '/' between names) inside the tree, as the
    /// host maps it.
    Text Dos(const std::string& relative) const { return DosPathOf(Host(relative)); }

    void MakeDirectory(const std::string& relative) { tree_.MakeDir(relative); }
    void MakeFile(const std::string& relative, const std::string& content = "x", mode_t mode = 0644) {
        tree_.Write(relative, content, mode);
    }
    void MakeFifo(const std::string& relative) { tree_.MakeFifo(relative); }
    void MakeSocket(const std::string& relative) { tree_.MakeSocket(relative); }
    void MakeLink(const std::string& target, const std::string& relative) { tree_.MakeLink(target, relative); }
};

}  // namespace gx::testing
