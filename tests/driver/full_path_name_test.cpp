// FullPathName with a fake host whose current drive is C, C:\WORK its directory, and
// A:\ that of drive A.

#include <gtest/gtest.h>

#include <string>

#include "driver/directory_walk.h"
#include "support/memory_dos_host.h"

namespace gx {
namespace {

using testing::MemoryDosHost;
using testing::ScopedDosHost;

TEST(PathParts, FullPathNameCompletesDriveAndDirectory) {
    MemoryDosHost host;
    ScopedDosHost inForce(host);
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\DOS\\X.COM", "C:\\DOS\\X.COM"},
        {"A:X.COM", "A:\\X.COM"},
        {"c:sub\\x.com", "C:\\WORK\\sub\\x.com"},
        {"\\DOS\\X.COM", "C:\\DOS\\X.COM"},
        {"X.COM", "C:\\WORK\\X.COM"},
        {"..\\X.COM", "C:\\WORK\\..\\X.COM"},
        {"D:X.COM", "D:\\X.COM"},            // a drive without a directory
        {"1:X.COM", "C:\\WORK\\X.COM"},      // not a letter: the current drive
        {"a:\\x", "a:\\x"},                  // complete paths keep their case
        {"C:" + std::string(150, 'p'), "C:\\WORK\\" + std::string(100, 'p')},
    };
    for (const auto& [path, result] : cases) EXPECT_EQ(FullPathName(Text(path)), result) << path;

    host.Directories = {{3, "C:\\" + std::string(80, 'w')}};
    EXPECT_EQ(FullPathName(Text("C:x")), "C:\\" + std::string(61, 'w') + "\\x")
        << "a drive's directory is at most 64 characters";
}

}  // namespace
}  // namespace gx
