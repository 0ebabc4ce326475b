// The host's read-ahead against reading the file directly: the blocks the program asks
// for and what it gets (bytes, short blocks, the error and where it comes, the end) are
// the same at every read-ahead size, whatever block sizes are asked, with reads cut by
// signals, an error anywhere, and the end exactly at a read-ahead boundary; the line
// reader gives the same lines and stops at the same error through it, also with the
// blocks left in the read-ahead buffer and with the scan's bulk path over them; real
// files read through the POSIX host give their bytes, also while they grow or shrink,
// and a reader on another thread gives the blocks of the file itself.

#include "platform/posix/read_ahead.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix_dos_tree.h"
#include "support/memory_dos_host.h"
#include "text/line_reader.h"
#include "text/line_skip.h"

namespace gx::testing {
namespace {

constexpr int ScriptedFd = 3;
constexpr std::size_t NoError = std::string::npos;
constexpr std::size_t ProgramBlock = 8192;  // the block size the scan asks for

// Every read-ahead size tried: page multiples below, at and above the program's block,
// and the range the host uses.
const std::size_t ReadAheadSizes[] = {4096, 8192, 12288, 65536, 131072, 262144, 1048576};

// A file read with read(2) rules: the bytes up to ErrorAt come, a read that starts at
// ErrorAt fails with EIO (one that runs into it gives the bytes before it), and every
// InterruptEvery-th call fails with EINTR before reading anything.
struct ScriptedFile {
    std::string Data;
    std::size_t ErrorAt = NoError;
    int InterruptEvery = 0;
    std::size_t Position = 0;
    int Calls = 0;
    std::vector<std::pair<std::uintptr_t, std::size_t>> Reads;  // address and size asked
};

ScriptedFile Script(std::string data, std::size_t errorAt = NoError, int interruptEvery = 0) {
    ScriptedFile file;
    file.Data = std::move(data);
    file.ErrorAt = errorAt;
    file.InterruptEvery = interruptEvery;
    return file;
}

ScriptedFile* Scripted = nullptr;

long ScriptedRead(int fd, void* into, std::size_t size) {
    ScriptedFile& file = *Scripted;
    ++file.Calls;
    if (fd != ScriptedFd) {
        errno = EBADF;
        return -1;
    }
    if (file.InterruptEvery != 0 && file.Calls % file.InterruptEvery == 0) {
        errno = EINTR;
        return -1;
    }
    file.Reads.emplace_back(reinterpret_cast<std::uintptr_t>(into), size);
    if (file.Position == file.ErrorAt) {
        errno = EIO;
        return -1;
    }
    const std::size_t limit = std::min(file.Data.size(), file.ErrorAt);
    const std::size_t n = std::min(size, limit - file.Position);
    std::memcpy(into, file.Data.data() + file.Position, n);
    file.Position += n;
    return static_cast<long>(n);
}

// What one block read gave the program.
struct BlockResult {
    int Error;
    std::string Bytes;
    bool operator==(const BlockResult&) const = default;
};

// Reads blocks of the sizes sizes gives in turn until the end or an error and two
// reads past it, through a read-ahead of capacity bytes (0: directly), copied into the
// block or, inPlace, left in the buffer where they lie whole in it.
template <typename Sizes>
std::vector<BlockResult> ReadBlocks(ScriptedFile& file, std::size_t capacity, Sizes sizes,
                                    bool inPlace = false) {
    Scripted = &file;
    ReadAheadBuffer buffer;
    SetReadAheadCapacity(buffer, capacity);
    if (capacity != 0) {
        EXPECT_TRUE(ClaimReadAhead(buffer, ScriptedFd));
    }
    std::vector<BlockResult> results;
    std::vector<unsigned char> block(65535);
    int after = 0;
    while (after < 3 && results.size() < 4 * file.Data.size() + 8) {
        const std::size_t size = sizes();
        std::size_t delivered = 0;
        const unsigned char* data = block.data();
        const int error =
            inPlace ? ReadInPlace(buffer, ScriptedFd, block.data(), size, data, delivered, ScriptedRead)
                    : ReadThrough(buffer, ScriptedFd, block.data(), size, delivered, ScriptedRead);
        EXPECT_LE(delivered, size);
        if (data != block.data()) {  // in place: inside what the host gave
            EXPECT_TRUE(data >= buffer.Data && data + delivered <= buffer.Data + buffer.End);
        }
        results.push_back({error, std::string(reinterpret_cast<const char*>(data), delivered)});
        if (error != 0 || delivered == 0) ++after;
    }
    ReleaseReadAhead(buffer, ScriptedFd);
    std::free(buffer.Data);
    return results;
}

std::string RandomBytes(std::mt19937& random, std::size_t n) {
    std::string data(n, '\0');
    for (char& c : data) c = static_cast<char>(random());
    return data;
}

TEST(ReadAhead, GivesTheBlocksADirectReadGivesAtEverySize) {
    std::mt19937 random(1414);
    for (std::size_t capacity : ReadAheadSizes) {
        const std::size_t lengths[] = {0,
                                       1,
                                       ProgramBlock - 1,
                                       ProgramBlock,
                                       ProgramBlock + 1,
                                       capacity - 1,
                                       capacity,  // the end exactly at a read-ahead boundary
                                       capacity + 1,
                                       2 * capacity,
                                       2 * capacity + ProgramBlock,
                                       3 * capacity - 100};
        for (std::size_t length : lengths) {
            const std::string data = RandomBytes(random, length);
            const std::size_t errors[] = {NoError,
                                          0,
                                          length / 2,
                                          length,  // the read at the end fails
                                          ProgramBlock,
                                          capacity - 1,
                                          capacity,
                                          capacity + 1,
                                          static_cast<std::size_t>(random()) % (length + 1)};
            for (std::size_t errorAt : errors) {
                if (errorAt != NoError && errorAt > length) continue;
                for (int pattern = 0; pattern < 5; ++pattern) {
                    if (pattern == 4 && length > 70000) continue;  // byte by byte: small files
                    for (int interrupt : {0, 3}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "read-ahead " << capacity << ", length " << length
                                     << ", error at " << static_cast<long long>(errorAt)
                                     << ", pattern " << pattern << ", EINTR every " << interrupt);
                        const auto sizesOf = [pattern](std::uint32_t seed) {
                            return [pattern, r = std::mt19937(seed)]() mutable -> std::size_t {
                                switch (pattern) {
                                    case 0: return ProgramBlock;
                                    case 1: return 5000;
                                    case 2: return 65535;
                                    case 3: return 1 + r() % 65535;
                                    default: return 1 + r() % 3;
                                }
                            };
                        };
                        const std::uint32_t seed = static_cast<std::uint32_t>(random());
                        ScriptedFile direct = Script(data, errorAt, interrupt);
                        ScriptedFile ahead = Script(data, errorAt, interrupt);
                        const auto want = ReadBlocks(direct, 0, sizesOf(seed));
                        const auto got = ReadBlocks(ahead, capacity, sizesOf(seed));
                        ASSERT_EQ(got.size(), want.size());
                        ASSERT_TRUE(got == want) << "a block differs";
                        ScriptedFile inPlace = Script(data, errorAt, interrupt);
                        ASSERT_TRUE(ReadBlocks(inPlace, capacity, sizesOf(seed), true) == want)
                            << "a block read in place differs";
                        const long page = sysconf(_SC_PAGESIZE);
                        for (const auto& [address, size] : ahead.Reads) {
                            ASSERT_EQ(address % static_cast<std::uintptr_t>(page), 0u);
                            ASSERT_EQ(size, capacity);
                        }
                        if (pattern == 0 && errorAt == NoError && interrupt == 0) {
                            // One read per whole or part read-ahead, and one for each
                            // of the three blocks asked for past the end.
                            EXPECT_LE(ahead.Reads.size(), length / capacity + 4);
                        }
                    }
                }
            }
        }
    }
}

TEST(ReadAhead, ServesOnlyTheFileItWasClaimedForAndForgetsItAtRelease) {
    ScriptedFile file = Script(std::string(20000, 'a'));
    Scripted = &file;
    ReadAheadBuffer buffer;
    SetReadAheadCapacity(buffer, 65536);
    ASSERT_TRUE(ClaimReadAhead(buffer, ScriptedFd));
    EXPECT_FALSE(ClaimReadAhead(buffer, ScriptedFd + 1));  // one file at a time
    unsigned char block[100];
    std::size_t delivered = 0;
    EXPECT_EQ(ReadThrough(buffer, ScriptedFd, block, sizeof block, delivered, ScriptedRead), 0);
    EXPECT_EQ(delivered, sizeof block);
    // Another handle is read directly and leaves the buffered bytes alone.
    EXPECT_EQ(ReadThrough(buffer, ScriptedFd + 1, block, sizeof block, delivered, ScriptedRead), EBADF);
    EXPECT_EQ(delivered, 0u);
    // Released (the file closed), the same number opened again starts afresh.
    ReleaseReadAhead(buffer, ScriptedFd);
    file = Script(std::string(300, 'b'));
    ASSERT_TRUE(ClaimReadAhead(buffer, ScriptedFd));
    EXPECT_EQ(ReadThrough(buffer, ScriptedFd, block, sizeof block, delivered, ScriptedRead), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), delivered), std::string(100, 'b'));
    ReleaseReadAhead(buffer, ScriptedFd);
    // No capacity: nothing to claim, every read goes to the host.
    SetReadAheadCapacity(buffer, 0);
    EXPECT_FALSE(ClaimReadAhead(buffer, ScriptedFd));
    std::free(buffer.Data);
}

// The line reader over a scripted file through the read-ahead, as a host.
class ReadAheadHost : public MemoryDosHost {
public:
    ScriptedFile File;
    ReadAheadBuffer Buffer;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Blocks;  // asked, delivered

    std::uint16_t OpenFileRead(const Text&, FileHandle& handle) override {
        File.Position = 0;
        ClaimReadAhead(Buffer, ScriptedFd);
        handle = ScriptedFd;
        return 0;
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* block, std::uint16_t size,
                            std::uint16_t& delivered) override {
        Scripted = &File;
        std::size_t got = 0;
        const int error = ReadThrough(Buffer, handle, block, size, got, ScriptedRead);
        delivered = static_cast<std::uint16_t>(got);
        Blocks.emplace_back(size, delivered);
        return error == 0 ? 0 : DosReadFault;
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* block, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        if (!InPlace) return DosHost::ReadBlockInPlace(handle, block, size, data, delivered);
        // The caller's buffer holds nothing after a read in place: a reader that looks
        // there instead of at the block it was given finds line ends and Ctrl-Z.
        for (std::uint16_t i = 0; i < size; ++i) block[i] = i % 3 == 0 ? '\r' : '\x1A';
        Scripted = &File;
        std::size_t got = 0;
        const int error = ReadInPlace(Buffer, handle, block, size, data, got, ScriptedRead);
        delivered = static_cast<std::uint16_t>(got);
        Blocks.emplace_back(size, delivered);
        return error == 0 ? 0 : DosReadFault;
    }
    std::uint16_t CloseFile(FileHandle handle) override {
        ReleaseReadAhead(Buffer, handle);
        return 0;
    }
    ~ReadAheadHost() override { std::free(Buffer.Data); }

    bool InPlace = false;
};

struct LinesRead {
    std::vector<std::string> Lines;  // every line delivered one by one
    std::uint32_t Passed = 0;        // lines passed over in bulk
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Blocks;
    bool operator==(const LinesRead&) const = default;
};

// Reads every line as the scan does: with bulkPattern, the lines before the pattern's
// next occurrence are passed over in bulk before each line read one by one.
LinesRead ReadLines(const std::string& data, std::size_t errorAt, std::size_t capacity,
                    bool inPlace = false, const BlockPattern* bulkPattern = nullptr) {
    ReadAheadHost host;
    host.File.Data = data;
    host.File.ErrorAt = errorAt;
    host.InPlace = inPlace;
    SetReadAheadCapacity(host.Buffer, capacity);
    ScopedDosHost inForce(host);
    TextInput file;
    EXPECT_TRUE(OpenTextInput(file, Text("C:\\F.TXT")));
    std::vector<unsigned char> buffer(ProgramBlock);
    SetTextBuffer(file, buffer.data(), static_cast<std::uint16_t>(ProgramBlock));
    static LineBytes line;
    LinesRead result;
    for (;;) {
        if (bulkPattern != nullptr) result.Passed += SkipLinesWithout(file, *bulkPattern);
        if (AtTextEnd(file) || !ReadTextLine(file, line)) break;
        result.Lines.emplace_back(reinterpret_cast<const char*>(line.data()), file.LineLength);
    }
    CloseTextInput(file);
    result.Blocks = host.Blocks;
    return result;
}

// Text whose line ends fall on the seams: a CR as the last byte of a program block or
// of a read-ahead, its LF opening the next, a Ctrl-Z in a line at a seam, lines longer
// than a block across a read-ahead boundary, and random lines between.
std::string SeamText(std::mt19937& random, std::size_t capacity, int variant) {
    std::string data;
    const auto fillTo = [&](std::size_t end) {
        while (data.size() < end) {
            const std::size_t n = random() % 90;
            data += std::string(std::min(n, end - data.size()), static_cast<char>('a' + random() % 26));
            if (data.size() < end) data += (random() % 4 == 0) ? "\r" : "\r\n";
        }
        data.resize(end);
    };
    for (std::size_t seam : {ProgramBlock, capacity, 2 * capacity}) {
        switch (variant) {
            case 0:  // CR last, LF first
                fillTo(seam - 1);
                data += "\r\n";
                break;
            case 1:  // a Ctrl-Z inside a line across the seam
                fillTo(seam - 2);
                data += "x\x1A" "y\r\n";
                break;
            case 2:  // a line of 3000 bytes across the seam
                fillTo(seam - 1500);
                data += std::string(3000, 'L') + "\r\n";
                break;
            default:  // CR LF just past the seam
                fillTo(seam);
                data += "\r\n";
                break;
        }
    }
    fillTo(data.size() + random() % 5000);
    for (int i = 0; i < 6; ++i) {  // a few lines for the bulk path to stop at
        const std::size_t at = random() % (data.size() - 6);
        data.replace(at, 6, "NEEDLE");
    }
    return data;
}

TEST(ReadAhead, TheLineReaderGivesTheSameLinesAndStopsAtTheSameError) {
    std::mt19937 random(2718);
    const Text needleText("NEEDLE");
    const BlockPattern needle = PrepareBlockPattern(needleText, false);
    for (std::size_t capacity : ReadAheadSizes) {
        for (int variant = 0; variant < 4; ++variant) {
            std::string data = SeamText(random, capacity, variant);
            const std::size_t errors[] = {NoError,
                                          ProgramBlock - 1,
                                          ProgramBlock,
                                          capacity,
                                          capacity + 1,
                                          2 * capacity,
                                          data.size(),
                                          static_cast<std::size_t>(random()) % data.size()};
            for (std::size_t errorAt : errors) {
                SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity << ", variant "
                                                  << variant << ", error at "
                                                  << static_cast<long long>(errorAt));
                const LinesRead want = ReadLines(data, errorAt, 0);
                const LinesRead got = ReadLines(data, errorAt, capacity);
                ASSERT_TRUE(got.Lines == want.Lines) << "a line differs";
                ASSERT_TRUE(got.Blocks == want.Blocks) << "a block read differs";
                ASSERT_TRUE(ReadLines(data, errorAt, capacity, true) == want) << "read in place";
                // The scan's bulk path over blocks left in place: the same lines passed
                // over and the same read one by one as over copied blocks.
                const LinesRead bulk = ReadLines(data, errorAt, 0, false, &needle);
                ASSERT_EQ(bulk.Passed + bulk.Lines.size(), want.Lines.size());
                ASSERT_TRUE(ReadLines(data, errorAt, capacity, true, &needle) == bulk)
                    << "the bulk path in place";
            }
        }
    }
}

// Real files through the POSIX host, at every read-ahead size and without one.
class HostReadAhead : public HostTreeTest {
protected:
    // Opens name through the host; the handle, or fails the test.
    FileHandle Open(const std::string& name) {
        FileHandle handle = InvalidFileHandle;
        EXPECT_EQ(host_.OpenFileRead(Dos(name), handle), 0);
        return handle;
    }
    // Up to limit blocks of size bytes read from handle, joined; stops at the end.
    std::string Read(FileHandle handle, std::uint16_t size, int limit = 1 << 30) {
        std::string content;
        std::vector<unsigned char> block(size);
        for (int i = 0; i < limit; ++i) {
            std::uint16_t delivered = 0;
            EXPECT_EQ(host_.ReadBlock(handle, block.data(), size, delivered), 0);
            if (delivered == 0) break;
            content.append(reinterpret_cast<const char*>(block.data()), delivered);
        }
        return content;
    }
    // The whole of handle read in blocks of size bytes left in place where they lie.
    std::string ReadInPlaceToEnd(FileHandle handle, std::uint16_t size) {
        std::string content;
        std::vector<unsigned char> block(size);
        for (;;) {
            const unsigned char* data = nullptr;
            std::uint16_t delivered = 0;
            EXPECT_EQ(host_.ReadBlockInPlace(handle, block.data(), size, data, delivered), 0);
            if (delivered == 0) break;
            content.append(reinterpret_cast<const char*>(data), delivered);
        }
        return content;
    }
    void Append(const std::string& name, const std::string& more) {
        const int fd = open(Host(name).c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        close(fd);
    }
};

const std::size_t HostSizes[] = {0, 4096, 8192, 131072, 262144, 1048576};

TEST_F(HostReadAhead, FilesAreReadWholeAroundEveryBoundary) {
    std::mt19937 random(31);
    for (std::size_t capacity : HostSizes) {
        host_.SetReadAheadSize(capacity);
        const std::size_t unit = capacity == 0 ? ProgramBlock : capacity;
        for (std::size_t length : {std::size_t{0}, std::size_t{1}, ProgramBlock, unit - 1, unit,
                                   unit + 1, 3 * unit + 5000}) {
            SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity << ", length " << length);
            const std::string data = RandomBytes(random, length);
            MakeFile("data", data);
            for (std::uint16_t size : {std::uint16_t{8192}, std::uint16_t{7}, std::uint16_t{65535}}) {
                if (size == 7 && length > 300000) continue;
                const FileHandle handle = Open("data");
                EXPECT_TRUE(Read(handle, size) == data);
                EXPECT_EQ(host_.CloseFile(handle), 0);
                const FileHandle again = Open("data");
                EXPECT_TRUE(ReadInPlaceToEnd(again, size) == data) << "in place";
                EXPECT_EQ(host_.CloseFile(again), 0);
            }
        }
    }
}

TEST_F(HostReadAhead, AFileThatGrowsWhileReadGivesItsNewBytes) {
    std::mt19937 random(32);
    for (std::size_t capacity : HostSizes) {
        SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity);
        host_.SetReadAheadSize(capacity);
        const std::string first = RandomBytes(random, 10000);
        const std::string more = RandomBytes(random, 300000);
        const std::string last = RandomBytes(random, 100);
        MakeFile("growing", first);
        const FileHandle handle = Open("growing");
        std::string content = Read(handle, 8192, 1);
        Append("growing", more);  // after the first block was read
        content += Read(handle, 8192);
        Append("growing", last);  // after the end was seen: the end is not final
        content += Read(handle, 8192);
        EXPECT_TRUE(content == first + more + last);
        EXPECT_EQ(host_.CloseFile(handle), 0);
    }
}

TEST_F(HostReadAhead, AFileThatShrinksWhileReadEndsWithoutError) {
    std::mt19937 random(33);
    for (std::size_t capacity : HostSizes) {
        SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity);
        host_.SetReadAheadSize(capacity);
        const std::string data = RandomBytes(random, 3 * 1048576 / 2);
        MakeFile("shrinking", data);
        const FileHandle handle = Open("shrinking");
        std::string content = Read(handle, 8192, 1);
        ASSERT_EQ(truncate(Host("shrinking").c_str(), 5000), 0);
        content += Read(handle, 8192);
        // The bytes come in order from the start; what was read ahead before the cut
        // may still come, nothing past it.
        EXPECT_GE(content.size(), 8192u);
        EXPECT_LE(content.size(), std::max<std::size_t>(capacity, 8192));
        EXPECT_TRUE(data.compare(0, content.size(), content) == 0);
        EXPECT_EQ(host_.CloseFile(handle), 0);
    }
}

TEST_F(HostReadAhead, FilesOpenTogetherKeepTheirOwnBytesAndAReusedHandleStartsAfresh) {
    std::mt19937 random(34);
    const std::string a = RandomBytes(random, 700000);
    const std::string b = RandomBytes(random, 500000);
    const std::string c = RandomBytes(random, 9000);
    MakeFile("a", a);
    MakeFile("b", b);
    MakeFile("c", c);
    const FileHandle first = Open("a");
    const FileHandle second = Open("b");
    std::string gotA, gotB;
    for (;;) {
        const std::string pieceA = Read(first, 8192, 1);
        const std::string pieceB = Read(second, 8192, 1);
        if (pieceA.empty() && pieceB.empty()) break;
        gotA += pieceA;
        gotB += pieceB;
    }
    EXPECT_TRUE(gotA == a);
    EXPECT_TRUE(gotB == b);
    EXPECT_EQ(host_.CloseFile(second), 0);
    EXPECT_EQ(host_.CloseFile(first), 0);
    // Closed with bytes still read ahead, its number goes to the next file opened.
    const FileHandle again = Open("a");
    EXPECT_TRUE(Read(again, 8192, 1) == a.substr(0, 8192));
    EXPECT_EQ(host_.CloseFile(again), 0);
    const FileHandle third = Open("c");
    EXPECT_EQ(third, again);
    EXPECT_TRUE(Read(third, 8192) == c);
    EXPECT_EQ(host_.CloseFile(third), 0);
}

// The blocks of size bytes a read of the file itself gives, to the end and twice past it.
std::vector<std::string> BlocksOfTheFile(const std::string& path, std::size_t size) {
    std::vector<std::string> blocks;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    std::string block(size, '\0');
    for (int after = 0; after < 3;) {
        const ssize_t got = read(fd, block.data(), size);
        EXPECT_GE(got, 0);
        blocks.push_back(block.substr(0, static_cast<std::size_t>(std::max<ssize_t>(got, 0))));
        if (got <= 0) ++after;
    }
    close(fd);
    return blocks;
}

// The same blocks as reader gives them for the open handle, copied or left in place.
std::vector<std::string> BlocksOfTheReader(ThreadFileReader& reader, FileHandle handle, std::uint16_t size,
                                           bool inPlace) {
    std::vector<std::string> blocks;
    std::vector<unsigned char> block(size);
    for (int after = 0; after < 3;) {
        const unsigned char* data = block.data();
        std::uint16_t delivered = 0;
        const std::uint16_t error = inPlace ? reader.ReadBlockInPlace(handle, block.data(), size, data, delivered)
                                            : reader.ReadBlock(handle, block.data(), size, delivered);
        EXPECT_EQ(error, 0);
        blocks.emplace_back(reinterpret_cast<const char*>(data), delivered);
        if (delivered == 0) ++after;
    }
    return blocks;
}

// What a thread reader opens for name, a file of the directory top, which is listed
// first as the walk lists it.
std::string MadeReady(const Text& top, const Text& name) {
    SearchRecord record;
    EXPECT_EQ(FindFirst(top + "\\*.*", AttrAll | SearchNamesAndKinds, record), 0);
    HostPathText ready;
    EXPECT_TRUE(ActiveDosHost().PrepareForReader(name.View(), ready));
    return std::string(ready.View());
}

TEST_F(HostReadAhead, AThreadReaderGivesTheBlocksOfTheFileItselfAtEverySize) {
    ThreadFileReader& reader = NewThreadReader();
    std::mt19937 random(35);
    for (std::size_t capacity : {4096u, 8192u, 65536u, 262144u, 1048576u}) {
        host_.SetReadAheadSize(capacity);  // reaches the thread readers too
        for (std::size_t length : {std::size_t{0}, std::size_t{1}, ProgramBlock - 1, ProgramBlock, capacity - 1,
                                   capacity, capacity + 1, 2 * capacity + 5000}) {
            MakeFile("data", RandomBytes(random, length));
            const std::string ready = MadeReady(Dos(""), Dos("data"));
            for (std::uint16_t size : {std::uint16_t{8192}, std::uint16_t{5000}, std::uint16_t{65535}}) {
                const std::vector<std::string> want = BlocksOfTheFile(Host("data"), size);
                for (bool inPlace : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity << ", length " << length
                                                      << ", blocks of " << size << (inPlace ? ", in place" : ""));
                    std::vector<std::string> got;
                    std::thread([&] {
                        FileHandle handle = InvalidFileHandle;
                        ASSERT_EQ(reader.OpenReadyFile(ready, handle), 0);
                        got = BlocksOfTheReader(reader, handle, size, inPlace);
                        EXPECT_EQ(reader.CloseFile(handle), 0);
                    }).join();
                    EXPECT_TRUE(got == want) << "a block differs";
                }
            }
        }
    }
}

// Cut short after its first block, a file still gives a thread reader what it read
// ahead: as much as the size last set asks of the host.
TEST_F(HostReadAhead, ANewReadAheadSizeReachesTheThreadReaders) {
    ThreadFileReader& reader = NewThreadReader();
    for (std::size_t capacity : {4096u, 65536u, 1048576u}) {
        SCOPED_TRACE(::testing::Message() << "read-ahead " << capacity);
        host_.SetReadAheadSize(capacity);
        MakeFile("shrinking", std::string(3 * 1048576 / 2, 's'));
        FileHandle handle = InvalidFileHandle;
        ASSERT_EQ(reader.OpenReadyFile(MadeReady(Dos(""), Dos("shrinking")), handle), 0);
        std::vector<unsigned char> block(ProgramBlock);
        std::uint16_t delivered = 0;
        ASSERT_EQ(reader.ReadBlock(handle, block.data(), ProgramBlock, delivered), 0);
        std::size_t total = delivered;
        ASSERT_EQ(truncate(Host("shrinking").c_str(), 5000), 0);
        do {
            ASSERT_EQ(reader.ReadBlock(handle, block.data(), ProgramBlock, delivered), 0);
            total += delivered;
        } while (delivered != 0);
        EXPECT_EQ(total, std::max<std::size_t>(capacity, ProgramBlock));
        EXPECT_EQ(reader.CloseFile(handle), 0);
    }
}

int HookCalls = 0;

TEST_F(HostReadAhead, TheBlockReadHookComesBeforeEveryBlockAskedFor) {
    MakeFile("data", std::string(100000, 'h'));
    host_.SetBlockReadHook([] { ++HookCalls; });
    HookCalls = 0;
    const FileHandle handle = Open("data");
    unsigned char block[8192];
    int asked = 0;
    std::uint16_t delivered = 0;
    do {
        ASSERT_EQ(host_.ReadBlock(handle, block, sizeof block, delivered), 0);
        ++asked;
        EXPECT_EQ(HookCalls, asked);
    } while (delivered != 0);
    EXPECT_EQ(host_.CloseFile(handle), 0);
}

}  // namespace
}  // namespace gx::testing
