// The ignore-list loader on arbitrary contents of GXIGNORE.DAT, served by a fake host
// in blocks of read lengths taken from the input, with a failing open or a read error
// at a chosen read. Against a plain reading of the file's rules: the text ends at its
// end or its first Ctrl-Z; lines end at CR, a LF right after it belonging to the line
// end; each line's first 255 bytes, trimmed of bytes 0 to 32 at both ends, are an
// entry unless they begin with "*"; a line of blanks or nothing is an empty entry or
// none. The entries that are not empty must come out in order and unchanged; after an
// open or read error the list must be passed over whole, named, never pass for a
// shorter list, and leave no file open; and the ignore test must answer as a scan over
// the entries in number order does.
#include <string>
#include <vector>

#include "served_file.h"
#include "fuzz_input.h"
#include "ignore/ignore_list.h"
#include "text/match_engine.h"
#include "text/text_helpers.h"

namespace {

constexpr std::size_t EntryLimit = 255;      // bytes of a line that are read
constexpr std::size_t VisibleEntries = 255;  // IgnoreEntry numbers entries with one byte
constexpr std::uint8_t StartSlots = 59;

struct ReferenceList {
    std::vector<std::string> Filled;  // the entries that are not empty, in order
    std::size_t BlankLines = 0;       // lines of blanks only: empty entries or none
    std::size_t EmptyLines = 0;       // lines with nothing at all: the same
};

bool IsBlank(unsigned char c) { return c <= 32; }

ReferenceList ReadReference(const std::vector<unsigned char>& bytes) {
    std::size_t end = 0;
    while (end < bytes.size() && bytes[end] != 26) ++end;
    ReferenceList list;
    std::size_t at = 0;
    while (at < end) {
        std::size_t cr = at;
        while (cr < end && bytes[cr] != 13) ++cr;
        std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(std::min(cr, at + EntryLimit)));
        at = cr + 1;
        if (cr < end && at < end && bytes[at] == 10) ++at;
        std::size_t first = 0, last = line.size();
        while (last > 0 && IsBlank(static_cast<unsigned char>(line[last - 1]))) --last;
        while (first < last && IsBlank(static_cast<unsigned char>(line[first]))) ++first;
        const std::string trimmed = line.substr(first, last - first);
        if (trimmed.empty()) {
            if (line.empty())
                ++list.EmptyLines;
            else
                ++list.BlankLines;
        } else if (trimmed[0] != '*') {
            list.Filled.push_back(trimmed);
        }
    }
    return list;
}

// The answer of a scan over entries 1 to bound in number order.
bool ReferenceIgnored(const std::vector<gx::Text>& entries, std::size_t bound,
                      const gx::Text& extension) {
    gx::BoundedString<64> cut(extension);
    const gx::Text wanted = gx::UpperString(gx::Text(cut));
    for (std::size_t n = 1; n <= bound && n <= entries.size(); ++n) {
        const gx::Text& entry = entries[n - 1];
        if (entry > wanted) return false;
        if (entry == wanted) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gx::LoadCaseMap();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::fuzz::FuzzInput input(data, size);
    const std::uint8_t shape = input.Byte();
    gx::fuzz::ServedFile served;
    served.Name = "GXIGNORE.DAT";
    for (int i = 0; i < (shape & 3); ++i) served.Deliveries.push_back(input.Word());
    served.FailingRead = (shape & 4) != 0 ? input.Byte() : 0;
    served.FailOpen = (shape & 0xF8) == 0xF8;
    std::vector<gx::Text> probes;
    for (int i = 0; i < ((shape >> 3) & 3); ++i) probes.emplace_back(input.Take(input.Byte() % 5));
    const std::string_view rest = input.Rest();
    served.Bytes.assign(rest.begin(), rest.end());

    gx::testing::MemoryDosHost host = gx::fuzz::HostServing(served);
    gx::UseDosHost(&host);
    gx::IgnoreSlots = StartSlots;
    const gx::IgnoreListOutcome outcome = gx::LoadIgnoreList();
    // Whatever happened, the list's file is closed again.
    FUZZ_CHECK(host.OpenHandles == 0);
    const bool readFailed = served.FailingRead != 0 && host.ReadCalls() >= served.FailingRead;
    gx::UseDosHost(nullptr);

    if (served.FailOpen || readFailed) {
        // A list that cannot be read through is passed over whole, not kept short: with
        // no other place to look, the list is missing and nothing is skipped.
        FUZZ_CHECK(outcome.Result == gx::IgnoreListResult::Missing);
        FUZZ_CHECK(outcome.PassedOver.size() == 1 && outcome.PassedOver[0] == "GXIGNORE.DAT");
        FUZZ_CHECK(gx::IgnoreSlots == 0);
        FUZZ_CHECK(gx::IgnoreEntry(1).Empty());
        for (const gx::Text& probe : probes) FUZZ_CHECK(!gx::IsIgnoredExtension(probe.View()));
        return 0;
    }
    FUZZ_CHECK(outcome.Result == gx::IgnoreListResult::Done);
    FUZZ_CHECK(outcome.PassedOver.empty());
    FUZZ_CHECK(gx::IgnoreSlots == StartSlots);
    FUZZ_CHECK(gx::IgnoreFilePath == "GXIGNORE.DAT");

    const ReferenceList reference = ReadReference(served.Bytes);
    std::vector<gx::Text> entries;
    std::vector<std::string> filled;
    for (std::size_t n = 1; n <= VisibleEntries; ++n) {
        entries.push_back(gx::IgnoreEntry(static_cast<std::uint8_t>(n)));
        if (!entries.back().Empty()) filled.emplace_back(entries.back().View());
    }
    FUZZ_CHECK(gx::IgnoreEntry(0).Empty());
    const std::size_t most = reference.Filled.size() + reference.BlankLines + reference.EmptyLines;
    if (most <= VisibleEntries) {
        FUZZ_CHECK(filled == reference.Filled);
    } else {
        FUZZ_CHECK(filled.size() <= reference.Filled.size());
        for (std::size_t i = 0; i < filled.size(); ++i) FUZZ_CHECK(filled[i] == reference.Filled[i]);
    }

    for (const gx::Text& entry : entries)
        if (!entry.Empty()) probes.push_back(entry);
    // The scan may stop at entry 59 or go on to the last entry loaded; entries past
    // the 255th cannot be seen here, so the answer is checked only without them.
    if (most > VisibleEntries) return 0;
    for (const gx::Text& probe : probes) {
        if (probe.Empty()) continue;  // an empty extension's answer is left to the build
        const bool ignored = gx::IsIgnoredExtension(probe.View());
        FUZZ_CHECK(ignored == ReferenceIgnored(entries, StartSlots, probe) ||
                   ignored == ReferenceIgnored(entries, entries.size(), probe));
    }
    return 0;
}
