// ReadTextLine, in the calling order the file scan uses, against a plain splitter
// written from the rules of a text file: a line ends at CR and only there, a LF right
// after the CR belongs to the line end, a line keeps its first 1024 bytes, a Ctrl-Z
// ends the text when it is the next byte at the end test before a line, and trailing
// Ctrl-Z bytes leave a last line without CR. The lines are the same whatever the
// blocks: the file comes through a fake host with a buffer size and read lengths
// (short reads) taken from the input, and with a read error at a chosen read, after
// which the lines delivered are the first ones of the error-free run, unchanged.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "served_file.h"
#include "fuzz_input.h"
#include "text/line_reader.h"

namespace {

using Lines = std::vector<std::string>;

// The lines of bytes, as the rules say, whatever the blocks they come in.
Lines ReferenceLines(const std::vector<unsigned char>& bytes) {
    const std::size_t size = bytes.size();
    Lines lines;
    std::size_t at = 0;
    // The end test before every line: the data has ended or Ctrl-Z is next.
    while (at < size && bytes[at] != gx::TextEndByte) {
        std::size_t cr = at;
        while (cr < size && bytes[cr] != gx::LineEndByte) ++cr;
        std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(cr));
        if (line.size() > gx::LineLimit) line.resize(gx::LineLimit);
        if (cr == size) {
            // A last line without CR: Ctrl-Z bytes that pad the end are not part of it.
            while (!line.empty() && line.back() == static_cast<char>(gx::TextEndByte))
                line.pop_back();
            if (!line.empty()) lines.push_back(line);
            return lines;
        }
        lines.push_back(line);
        at = cr + 1;
        if (at < size && bytes[at] == gx::LineFeedByte) ++at;
    }
    return lines;
}

// Shows lines with their bytes, for whoever reproduces a failing input.
void DumpLines(const char* title, const Lines& lines) {
    std::fprintf(stderr, "%s: %zu lines\n", title, lines.size());
    for (const std::string& line : lines) {
        std::fprintf(stderr, "  [%zu]", line.size());
        for (unsigned char c : line) std::fprintf(stderr, " %02x", c);
        std::fprintf(stderr, "\n");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    // Any 16-bit size but 0 the program might give; it gives 8192.
    const std::size_t bufferSize = 1 + input.Word() % gx::fuzz::MaxFuzzedBufferSize;
    const std::uint8_t shape = input.Byte();
    gx::fuzz::ServedFile served;
    served.Name = "C:\\WORK\\FILE.TXT";
    for (int i = 0; i < (shape & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 4) != 0 ? input.Byte() : 0;
    served.FailOpen = (shape & 0xF8) == 0xF8;
    const std::string_view rest = input.Rest();
    served.Bytes.assign(rest.begin(), rest.end());

    const Lines expected = ReferenceLines(served.Bytes);

    gx::testing::MemoryDosHost host = gx::fuzz::HostServing(served);
    gx::UseDosHost(&host);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bufferSize]);
    auto line = std::make_unique<gx::LineBytes>();
    gx::TextInput file;
    Lines delivered;
    if (gx::OpenTextInput(file, gx::Text(served.Name))) {
        FUZZ_CHECK(!served.FailOpen);
        gx::SetTextBuffer(file, buffer.get(), static_cast<std::uint16_t>(bufferSize));
        while (!gx::AtTextEnd(file) && gx::ReadTextLine(file, *line)) {
            const std::size_t length = file.LineLength;
            FUZZ_CHECK(length <= gx::LineLimit);
            FUZZ_CHECK((*line)[length] == 0);
            delivered.emplace_back(reinterpret_cast<const char*>(line->data()), length);
            FUZZ_CHECK(delivered.size() <= served.Bytes.size());  // every line costs a byte
        }
        gx::CloseTextInput(file);
    } else {
        FUZZ_CHECK(served.FailOpen);
    }
    FUZZ_CHECK(!gx::ReadTextLine(file, *line));  // a closed file delivers nothing
    FUZZ_CHECK(host.OpenHandles == 0);
    gx::UseDosHost(nullptr);

    if (std::getenv("GX_FUZZ_DUMP") != nullptr) {
        std::fprintf(stderr, "buffer %zu, reads %d, failing read %d\n", bufferSize,
                     host.ReadCalls(), served.FailingRead);
        DumpLines("expected", expected);
        DumpLines("delivered", delivered);
    }
    if (served.FailOpen) {
        FUZZ_CHECK(delivered.empty());
    } else if (served.FailingRead == 0 || host.ReadCalls() < served.FailingRead) {
        FUZZ_CHECK(delivered == expected);
    } else {
        FUZZ_CHECK(delivered.size() <= expected.size());
        for (std::size_t i = 0; i < delivered.size(); ++i) FUZZ_CHECK(delivered[i] == expected[i]);
    }
    return 0;
}
