// The tests' wrappers of the real host, held to the real host itself: the forwarding
// host over it and the hooked host with no hook set answer every call of a table as
// the real host answers it, the calls a wrapper could most easily leave to an answer
// of its own included (a pattern or a name past the DOS limits, a block left in the
// host's room, a thread reader, listing ahead).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/dos_services.h"
#include "hooked_host.h"
#include "platform/posix/posix_dos.h"
#include "support/forwarding_dos_host.h"
#include "support/memory_dos_host.h"
#include "support/temp_tree.h"

namespace gx::testing {
namespace {

// Threads of this process now.
std::size_t ProcessThreads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Waits until the process has no more than count threads: a thread that was joined may
// still be listed a moment (at most 10 s, a bound against a hang only).
void WaitForThreads(std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ProcessThreads() > count && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Every entry a search of pattern delivers, and the answer that ended it.
std::string Listing(DosFiles& host, std::string_view pattern, std::uint8_t attributes) {
    SearchRecord record;
    std::string answer;
    std::uint16_t result = host.FindFirstLong(pattern, attributes, record);
    for (; result == 0; result = host.FindNext(record))
        answer += std::string(record.Name.View()) + " " + std::to_string(record.Attribute) + " " +
                  std::to_string(record.Size) + ", ";
    return answer + "ended by " + std::to_string(result);
}

// One block of the open handle through reader, copied or left in place, and where its
// bytes lay.
std::string Block(DosFileReader& reader, FileHandle handle, bool inPlace) {
    unsigned char buffer[512];
    const unsigned char* data = buffer;
    std::uint16_t delivered = 0;
    const std::uint16_t error = inPlace ? reader.ReadBlockInPlace(handle, buffer, sizeof buffer, data, delivered)
                                        : reader.ReadBlock(handle, buffer, sizeof buffer, delivered);
    return "read " + std::to_string(error) + " \"" + std::string(reinterpret_cast<const char*>(data), delivered) +
           "\"" + (inPlace ? (data == buffer ? " in the buffer" : " in the host's room") : "");
}

// name opened however long, one block read, and closed.
std::string OpenedAndRead(DosFiles& host, std::string_view name, bool inPlace) {
    FileHandle handle = InvalidFileHandle;
    const std::uint16_t opened = host.OpenFileReadLong(name, handle);
    if (opened != 0) return "open " + std::to_string(opened);
    const std::string block = Block(host, handle, inPlace);
    return block + ", close " + std::to_string(host.CloseFile(handle));
}

// name prepared after its directory is listed as the walk lists it, then opened,
// read and closed by a new thread reader on a thread of its own.
std::string ReadByAThreadReader(DosHost& host, std::string_view directory, std::string_view name) {
    ThreadFileReader* reader = host.ThreadReader(0);
    if (reader == nullptr) return "no thread reader";
    SearchRecord record;
    const std::uint16_t listed = host.FindFirstLong(std::string(directory) + "\\*.*", AttrAll | SearchNamesAndKinds, record);
    HostPathText ready;
    if (!host.PrepareForReader(name, ready)) return "listed " + std::to_string(listed) + ", not prepared";
    std::string answer = "ready " + std::string(ready.View()) + ", ";
    std::thread([&] {
        FileHandle handle = InvalidFileHandle;
        const std::uint16_t opened = reader->OpenReadyFile(ready.View(), handle);
        if (opened != 0) {
            answer += "open " + std::to_string(opened);
            return;
        }
        answer += Block(*reader, handle, true) + ", close " + std::to_string(reader->CloseFile(handle));
    }).join();
    return answer;
}

// The threads listing ahead starts, before it is told to stop.
std::string ListersStarted(DosReaderThreads& host) {
    const std::size_t before = ProcessThreads();
    host.ListAhead(2);
    const std::size_t during = ProcessThreads();
    host.ListAhead(0);
    WaitForThreads(before);
    return std::to_string(during - before) + " threads listing ahead";
}

TEST(HostWrappers, EveryWrapperAnswersTheTableAsTheRealHostDoes) {
    TempTree tree;
    const std::string near(85, 'm');               // a directory whose patterns pass 79 bytes
    const std::string far = near + "/" + std::string(200, 'f');  // and whose names pass 255
    tree.Write(near + "/near.txt", "near hello\r\n");
    tree.Write(far + "/far.txt", "far hello\r\n");
    tree.MakeDir(far + "/sub");
    const std::string nearDos = tree.DosPath(near);
    const std::string farDos = tree.DosPath(far);

    struct Call {
        const char* Label;
        std::function<std::string(DosHost&)> Answer;
    };
    const Call calls[] = {
        {"a /U pattern of more than 79 bytes",
         [&](DosHost& host) { return Listing(host, nearDos + "\\*.TXT", AttrAll); }},
        {"a /U pattern of more than 255 bytes, names and kinds",
         [&](DosHost& host) { return Listing(host, farDos + "\\*.*", AttrAll | SearchNamesAndKinds); }},
        {"a long open and read", [&](DosHost& host) { return OpenedAndRead(host, farDos + "\\far.txt", false); }},
        {"a read in place", [&](DosHost& host) { return OpenedAndRead(host, nearDos + "\\near.txt", true); }},
        {"a thread reader's open and read",
         [&](DosHost& host) { return ReadByAThreadReader(host, farDos, farDos + "\\far.txt"); }},
        {"listing ahead", [](DosHost& host) { return ListersStarted(host); }},
    };
    ASSERT_GT(nearDos.size() + 6, 79u);
    ASSERT_GT(farDos.size(), 255u);

    ForwardingDosHost forwarding(PosixDos());
    struct Wrapper {
        const char* Label;
        DosHost& Host;
    };
    const Wrapper wrappers[] = {{"the forwarding host", forwarding}, {"the hooked host", Hooked()}};
    for (const Call& call : calls) {
        std::string real;
        {
            const ScopedDosHost inForce(PosixDos());
            real = call.Answer(PosixDos());
        }
        for (const Wrapper& wrapper : wrappers) {
            const ScopedDosHost inForce(wrapper.Host);  // where the search records end
            EXPECT_EQ(call.Answer(wrapper.Host), real) << call.Label << ", through " << wrapper.Label;
        }
    }
}

}  // namespace
}  // namespace gx::testing
