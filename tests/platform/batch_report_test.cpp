// The plain report's writes: a failed one comes back to the caller as its DOS error
// code, and the report stops there. Each case runs in a child, since the report is
// the process's standard output and its state lasts for the run.
#include "platform/report/batch_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace gx {
namespace {

constexpr std::string_view Line = "say hello";

const unsigned char* LineBytes() { return reinterpret_cast<const unsigned char*>(Line.data()); }

// Standard output of this process on path, opened with flags.
void PutStdoutOn(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags, 0600);
    ::dup2(fd, 1);
    ::close(fd);
}

TEST(BatchReportDeathTest, AFailedWriteComesBackAsTheDosErrorCodeOfItsFailure) {
    const struct {
        const char* Output;
        int Flags;
        int Code;
    } cases[] = {
        {"/dev/full", O_WRONLY, 30},  // no room on the device: a read fault, as any other failure
        {"/dev/null", O_RDONLY, 6},   // not open for writing: an invalid handle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Output);
        EXPECT_EXIT(
            {
                PutStdoutOn(c.Output, c.Flags);
                const ReportWrites line = ReportMatchLine("C:\\a.txt", "", 2, LineBytes(), Line.size(), true);
                std::_Exit(line.Failed() ? line.Code : FlushReport().Code);
            },
            testing::ExitedWithCode(c.Code), "");
    }
}

TEST(BatchReportDeathTest, NothingIsWrittenAfterAFailedWrite) {
    // The first flush fails; the output could take the next one, but a report with a
    // hole in it would look whole.
    const std::string path = testing::TempDir() + "gx_batch_report_test_" + std::to_string(::getpid()) + ".out";
    std::ofstream(path, std::ios::binary) << "";
    EXPECT_EXIT(
        {
            PutStdoutOn(path, O_RDONLY);
            const ReportWrites name = ReportName("C:\\a.txt", "");
            if ((name.Failed() ? name : FlushReport()).Code != 6) std::_Exit(100);
            PutStdoutOn(path, O_WRONLY | O_APPEND);
            const ReportWrites writes = ReportMatchLine("C:\\b.txt", "", 1, LineBytes(), Line.size(), true);
            const ReportWrites sent = FlushReport();
            std::_Exit(writes.Code == 6 && sent.Code == 6 ? 0 : 101);
        },
        testing::ExitedWithCode(0), "");
    std::ifstream written(path, std::ios::binary);
    std::stringstream bytes;
    bytes << written.rdbuf();
    EXPECT_EQ(bytes.str(), "");
    std::remove(path.c_str());
}

}  // namespace
}  // namespace gx
