#pragma once
// The host DOS services' tests on a small temporary tree: made fresh for each test,
// removed after it, with a real host of the test's own in use (nothing kept from
// another test) and helpers that name its entries in DOS form.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/dos_services.h"
#include "platform/posix/posix_dos.h"
#include "support/memory_dos_host.h"
#include "support/temp_tree.h"

namespace gx::testing {

class HostTreeTest : public ::testing::Test {
protected:
    TempTree tree_;
    const std::string root_ = tree_.Path();
    PosixDosHost host_;
    ScopedDosHost inForce_{host_};
    unsigned readersAsked_ = 0;  // the host's thread readers handed out so far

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
    /// A thread reader of the test's host, its own while the host lives.
    ThreadFileReader& NewThreadReader() { return *host_.ThreadReader(readersAsked_++); }
};

// Everything a search delivers: each entry's name, attribute, size and time, one a line.
inline std::vector<std::string> Delivered(const Text& pattern, std::uint8_t attributes) {
    std::vector<std::string> found;
    SearchRecord record;
    for (std::uint16_t result = FindFirst(pattern, attributes, record); result == 0;
         result = FindNext(record)) {
        found.push_back(std::string(record.Name.View()) + " " + std::to_string(record.Attribute) +
                        " " + std::to_string(record.Size) + " " + std::to_string(record.Time));
    }
    return found;
}

// The first word of each line: the names of what Delivered gives.
inline std::vector<std::string> FirstWords(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) words.push_back(line.substr(0, line.find(' ')));
    return words;
}

}  // namespace gx::testing
