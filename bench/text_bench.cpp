// Throughput of the text engine's inner loop: FindMatchNoCase and FindMatch on lines of
// 80 and 1024 bytes for match strings of 1, 4, 16 and 64 bytes, absent and present;
// ReadTextLine over a 200 MB CR LF file with the 8192-byte buffer; and memchr over the
// same data, the limit a line reader can approach.
//
//   text_bench [--benchmark_filter=REGEX]
// The file is written once per run into a fresh directory under the temporary directory
// and removed at the end. Bytes per second are counted over the text searched or read.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/posix_dos.h"
#include "text/line_reader.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

namespace fs = std::filesystem;
gx::LineBytes LineBuffer;  // the one line buffer every read goes into

constexpr std::string_view Words[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "this", "are", "or", "from", "at", "which", "but", "have", "an",
    "int", "return", "void", "struct", "const", "static", "unsigned", "char", "while",
    "Begin", "End", "procedure", "function", "var", "record", "string", "Integer", "byte",
    "buffer", "line", "file", "search", "window", "screen", "table", "count", "index",
    "{", "}", "(", ")", ";", "=", "==", "+=", "->", "0", "1", "42", "1024", "DOS",
};

// Text that looks like prose and code, from a fixed seed.
std::string Prose(std::mt19937& random, std::size_t n) {
    std::uniform_int_distribution<std::size_t> word(0, std::size(Words) - 1);
    std::string text;
    while (text.size() < n) {
        text += Words[word(random)];
        text += ' ';
    }
    text.resize(n);
    return text;
}

// Lines of one length, many of them, so that no single line sits in the branch history.
struct LineSet {
    std::vector<std::string> Lines;
    gx::Text Pattern;
    gx::ShiftTable Table;
};

constexpr int LineCount = 512;

// A match string of length that occurs nowhere in the lines (absent) or once at the end
// of every line (present), so every line is searched to its end either way. Absent
// strings are drawn from the same words' letters, so near-misses happen as in real text.
LineSet MakeLines(std::size_t lineLength, std::size_t patternLength, bool present, bool noCase) {
    std::mt19937 random(1234);
    LineSet set;
    for (int i = 0; i < LineCount; ++i) set.Lines.push_back(Prose(random, lineLength));
    const std::string letters = "etaoinshrdlucmfwypvbgk";
    std::uniform_int_distribution<std::size_t> letter(0, letters.size() - 1);
    for (int attempt = 0;; ++attempt) {
        if (attempt == 1000) std::abort();  // no absent string of this length: fix the words
        // One byte: a letter of the words when present, a byte they never hold when not.
        std::string pattern(patternLength, present ? 'q' : '@');
        if (patternLength > 1)
            for (char& c : pattern) c = letters[letter(random)];
        bool found = false;
        for (const std::string& line : set.Lines) {
            for (std::size_t at = 0; at + patternLength <= line.size() && !found; ++at)
                found = strncasecmp(line.data() + at, pattern.data(), patternLength) == 0;
        }
        if (found) continue;
        if (present)
            for (std::string& line : set.Lines) line.replace(line.size() - patternLength, patternLength, pattern);
        set.Pattern = noCase ? gx::UpperString(gx::Text(pattern)) : gx::Text(pattern);
        break;
    }
    gx::BuildMatchTable(set.Pattern, set.Table);
    return set;
}

template <bool NoCase>
void SearchLines(benchmark::State& state) {
    const auto lineLength = static_cast<std::size_t>(state.range(0));
    const auto patternLength = static_cast<std::size_t>(state.range(1));
    const bool present = state.range(2) != 0;
    const LineSet set = MakeLines(lineLength, patternLength, present, NoCase);
    const auto search = NoCase ? gx::FindMatchNoCase : gx::FindMatch;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const std::string& line : set.Lines) {
            const std::uint16_t at =
                search(reinterpret_cast<const unsigned char*>(line.data()),
                       static_cast<std::uint16_t>(line.size()), set.Table, set.Pattern);
            hits += at != gx::NoMatch;
        }
        benchmark::DoNotOptimize(hits);
    }
    const auto expected = static_cast<std::size_t>(present ? state.iterations() * LineCount : 0);
    if (hits != expected) state.SkipWithError("wrong answers");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * LineCount * lineLength));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LineCount));
}

void SearchArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"line", "match", "present"});
    for (int line : {80, 1024})
        for (int match : {1, 4, 16, 64})
            for (int present : {0, 1}) b->Args({line, match, present});
}

void FindMatchNoCaseLines(benchmark::State& state) { SearchLines<true>(state); }
void FindMatchLines(benchmark::State& state) { SearchLines<false>(state); }
BENCHMARK(FindMatchNoCaseLines)->Apply(SearchArguments);
BENCHMARK(FindMatchLines)->Apply(SearchArguments);

// The 200 MB file: lines of 0 to 120 characters of prose, each ended by CR LF.
constexpr std::size_t CorpusBytes = 200u << 20;

struct Corpus {
    fs::path Directory;
    fs::path File;
    std::size_t Bytes = 0;
    std::size_t Lines = 0;

    Corpus() {
        std::random_device seed;
        Directory = fs::temp_directory_path() / ("gx-text-bench-" + std::to_string(seed()));
        fs::create_directories(Directory);
        File = Directory / "lines.txt";
        std::mt19937 random(99);
        std::uniform_int_distribution<std::size_t> length(0, 120);
        std::string data;
        data.reserve(CorpusBytes + 256);
        while (data.size() < CorpusBytes) {
            data += Prose(random, length(random));
            data += "\r\n";
            ++Lines;
        }
        std::ofstream(File, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
        Bytes = data.size();
    }
    ~Corpus() {
        std::error_code ignored;
        fs::remove_all(Directory, ignored);
    }
    // The file's name as GX sees it: drive C: is the host's root.
    gx::Text DosName() const {
        std::string name = File.string();
        name.insert(0, "C:");
        for (char& c : name)
            if (c == '/') c = '\\';
        return gx::Text(name);
    }
};

const Corpus& TheCorpus() {
    static const Corpus corpus;
    return corpus;
}

constexpr std::uint16_t BlockSize = 8192;

// Every line of the file through ReadTextLine, as the file scan reads it.
void ReadTextLineFile(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    gx::UseDosHost(&gx::PosixDos());  // the corpus is a file of the host
    static unsigned char block[BlockSize];
    std::size_t lines = 0;
    for (auto _ : state) {
        gx::TextInput file;
        if (!gx::OpenTextInput(file, corpus.DosName())) {
            state.SkipWithError("cannot open the corpus");
            return;
        }
        gx::SetTextBuffer(file, block, BlockSize);
        lines = 0;
        while (!gx::AtTextEnd(file) && gx::ReadTextLine(file, LineBuffer)) ++lines;
        gx::CloseTextInput(file);
        benchmark::DoNotOptimize(lines);
    }
    if (lines != corpus.Lines) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Lines));
}
BENCHMARK(ReadTextLineFile)->Unit(benchmark::kMillisecond);

// The scan's whole inner loop: each line read, then searched ignoring case for a match
// string that is absent.
void ReadAndSearchFile(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    gx::UseDosHost(&gx::PosixDos());  // the corpus is a file of the host
    static unsigned char block[BlockSize];
    const gx::Text pattern("QZXVORTHWENDUPLE");
    gx::ShiftTable table;
    gx::BuildMatchTable(pattern, table);
    std::size_t hits = 0;
    for (auto _ : state) {
        gx::TextInput file;
        if (!gx::OpenTextInput(file, corpus.DosName())) {
            state.SkipWithError("cannot open the corpus");
            return;
        }
        gx::SetTextBuffer(file, block, BlockSize);
        while (!gx::AtTextEnd(file) && gx::ReadTextLine(file, LineBuffer))
            hits += gx::FindMatchNoCase(LineBuffer.data(), file.LineLength, table, pattern) !=
                    gx::NoMatch;
        gx::CloseTextInput(file);
        benchmark::DoNotOptimize(hits);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Lines));
}
BENCHMARK(ReadAndSearchFile)->Unit(benchmark::kMillisecond);

// A host that serves the corpus from memory, so the reader's own cost shows without the
// system's reads: each block is one memcpy, as a read from the page cache is.
class MemoryHost : public gx::DosHost {
public:
    explicit MemoryHost(const std::string& data) : data_(data) {}
    std::uint16_t OpenFileRead(const gx::Text&, gx::FileHandle& handle) override {
        offset_ = 0;
        handle = 1;
        return 0;
    }
    std::uint16_t ReadBlock(gx::FileHandle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        const std::size_t take = std::min<std::size_t>(size, data_.size() - offset_);
        std::memcpy(buffer, data_.data() + offset_, take);
        offset_ += take;
        delivered = static_cast<std::uint16_t>(take);
        return 0;
    }
    std::uint16_t OpenFileReadLong(std::string_view, gx::FileHandle& handle) override {
        return OpenFileRead(gx::Text(), handle);
    }
    std::uint16_t ReadBlockInPlace(gx::FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        return DosHost::ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(gx::FileHandle) override { return 0; }
    std::uint16_t FindFirst(const gx::Text&, std::uint8_t, gx::SearchRecord&) override { return 18; }
    std::uint16_t FindFirstLong(std::string_view, std::uint8_t, gx::SearchRecord&) override { return 18; }
    std::uint16_t FindNext(gx::SearchRecord&) override { return 18; }
    void SetSearchRecord(gx::SearchRecord&) override {}
    void EndSearch(gx::SearchRecord&) override {}
    bool FileExists(const gx::Text&) override { return false; }
    bool DirectoryExists(std::string_view) override { return false; }
    std::uint16_t OpenStandardInput(gx::FileHandle& handle) override { return OpenFileRead(gx::Text(), handle); }
    gx::Text EnvironmentValue(const gx::Text&) override { return gx::Text(); }
    bool SearchPathElement(std::uint16_t, gx::Text&) override { return false; }
    gx::Text ProgramPath() override { return gx::Text(); }
    gx::DosVersionNumber DosVersion() override { return {5, 0}; }
    std::int32_t TimeOfDayMs() override { return 0; }
    std::uint8_t CurrentDrive() override { return gx::DriveC; }
    bool CurrentDirectory(std::uint8_t, gx::Text&) override { return false; }
    std::uint16_t CurrentDirectoryStatus(std::uint8_t, gx::Text&) override { return gx::DosPathNotFound; }
    gx::ThreadFileReader* ThreadReader(unsigned) override { return nullptr; }  // read on one thread
    bool PrepareForReader(std::string_view, gx::HostPathText&) override { return false; }
    void ListAhead(unsigned) override {}

private:
    const std::string& data_;
    std::size_t offset_ = 0;
};

const std::string& CorpusInMemory() {
    static const std::string data = [] {
        const Corpus& corpus = TheCorpus();
        std::string bytes(corpus.Bytes, '\0');
        std::ifstream(corpus.File, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    }();
    return data;
}

// ReadTextLine over the corpus served from memory.
void ReadTextLineMemory(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    MemoryHost host(CorpusInMemory());
    gx::UseDosHost(&host);
    static unsigned char block[BlockSize];
    std::size_t lines = 0;
    for (auto _ : state) {
        gx::TextInput file;
        gx::OpenTextInput(file, gx::Text("C:\\CORPUS"));
        gx::SetTextBuffer(file, block, BlockSize);
        lines = 0;
        while (!gx::AtTextEnd(file) && gx::ReadTextLine(file, LineBuffer)) ++lines;
        gx::CloseTextInput(file);
        benchmark::DoNotOptimize(lines);
    }
    gx::UseDosHost(nullptr);
    if (lines != corpus.Lines) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Lines));
}
BENCHMARK(ReadTextLineMemory)->Unit(benchmark::kMillisecond);

// The limit with the same reads: the file in 8192-byte blocks, every CR found by memchr.
void MemchrFile(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    gx::UseDosHost(&gx::PosixDos());  // the corpus is a file of the host
    static unsigned char block[BlockSize];
    std::size_t lines = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(corpus.File.c_str(), "rb");
        if (f == nullptr) {
            state.SkipWithError("cannot open the corpus");
            return;
        }
        std::setvbuf(f, nullptr, _IONBF, 0);
        lines = 0;
        for (std::size_t got; (got = std::fread(block, 1, BlockSize, f)) != 0;) {
            const unsigned char* at = block;
            const unsigned char* end = block + got;
            while (const void* cr = std::memchr(at, '\r', static_cast<std::size_t>(end - at))) {
                ++lines;
                at = static_cast<const unsigned char*>(cr) + 1;
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(lines);
    }
    if (lines != corpus.Lines) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Lines));
}
BENCHMARK(MemchrFile)->Unit(benchmark::kMillisecond);

// The same data already in memory: memchr's own speed over it, with no reads at all.
void MemchrMemory(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    const std::string& data = CorpusInMemory();
    std::size_t lines = 0;
    for (auto _ : state) {
        lines = 0;
        const char* at = data.data();
        const char* end = at + data.size();
        while (const void* cr = std::memchr(at, '\r', static_cast<std::size_t>(end - at))) {
            ++lines;
            at = static_cast<const char*>(cr) + 1;
        }
        benchmark::DoNotOptimize(lines);
    }
    if (lines != corpus.Lines) state.SkipWithError("wrong line count");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.Lines));
}
BENCHMARK(MemchrMemory)->Unit(benchmark::kMillisecond);

}  // namespace
