// Kernel pseudo file systems told from file systems that hold files, on mounts made
// for the test (as root, in a mount namespace of the test's own).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/posix/kernel_file_systems.h"
#include "support/mounted_file_system.h"

namespace gx::testing {
namespace {

struct MountCase {
    const char* Type;
    bool Kernel;
};

// Empty mount points under a scratch directory. Taken away with rmdir alone, never
// by a recursive removal: a mount left in place (devtmpfs is the system's own /dev)
// makes the removal fail instead of emptying it.
class MountPoints {
public:
    MountPoints() {
        char pattern[] = "/tmp/gx-kfs-XXXXXX";
        if (mkdtemp(pattern) != nullptr) root_ = pattern;
    }
    ~MountPoints() {
        for (const std::string& name : names_) rmdir(Path(name).c_str());
        if (!root_.empty()) rmdir(root_.c_str());
    }
    bool Make(const std::string& name) {
        names_.push_back(name);
        return !root_.empty() && mkdir(Path(name).c_str(), 0755) == 0;
    }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    const std::string& Root() const { return root_; }

private:
    std::string root_;
    std::vector<std::string> names_;
};

TEST(KernelFileSystems, MountPointsOfTheKernelsOwnAreToldFromOnesThatHoldFiles) {
    const MountCase cases[] = {
        {"proc", true},    {"sysfs", true},  {"devtmpfs", true}, {"devpts", true},
        {"cgroup2", true}, {"mqueue", true}, {"tmpfs", false},   {"ramfs", false},
    };
    MountPoints points;  // declared first: it outlives the mounts
    for (const MountCase& c : cases) ASSERT_TRUE(points.Make(c.Type)) << c.Type;
    ASSERT_TRUE(points.Make("plain"));
    std::vector<std::unique_ptr<gxtest::MountedFileSystem>> mounts;
    for (const MountCase& c : cases)
        mounts.push_back(std::make_unique<gxtest::MountedFileSystem>(c.Type, points.Path(c.Type)));
    if (!mounts.front()->Refusal().empty())
        GTEST_SKIP() << "skipped, mounting was refused: " << mounts.front()->Refusal();

    const int directory = open(points.Root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        if (!mounts[i]->Refusal().empty()) {
            std::cout << "not checked, " << mounts[i]->Refusal() << "\n";
            continue;
        }
        EXPECT_EQ(IsKernelFileSystemMount(directory, cases[i].Type), cases[i].Kernel) << cases[i].Type;
    }
    EXPECT_FALSE(IsKernelFileSystemMount(directory, "plain"));
    EXPECT_FALSE(IsKernelFileSystemMount(directory, "missing"));
    close(directory);
}

}  // namespace
}  // namespace gx::testing
