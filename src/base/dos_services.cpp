#include "base/dos_services.h"

#include <cstdio>
#include <cstdlib>

namespace gx {

namespace {
DosHost* ActiveHost = nullptr;  // put in use at start-up (the platform) or by a test
}  // namespace

DosHost& ActiveDosHost() {
    // No host in use is a fault of the program's start, not of the user's input:
    // there is no DOS to ask, so nothing sensible can follow.
    if (ActiveHost == nullptr) {
        std::fputs("gx: no DOS host in use\n", stderr);
        std::abort();
    }
    return *ActiveHost;
}
DosFiles& ActiveDosFiles() { return ActiveDosHost(); }
DosEnvironment& ActiveDosEnvironment() { return ActiveDosHost(); }
DosReaderThreads& ActiveReaderThreads() { return ActiveDosHost(); }
void UseDosHost(DosHost* host) { ActiveHost = host; }

SearchRecord::~SearchRecord() {
    if (HostSlot >= 0) ActiveDosFiles().EndSearch(*this);
}

std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) {
    return ActiveDosFiles().FindFirst(pattern, attributes, record);
}
std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) {
    return ActiveDosFiles().FindFirstLong(pattern, attributes, record);
}
std::uint16_t FindNext(SearchRecord& record) { return ActiveDosFiles().FindNext(record); }
void SetSearchRecord(SearchRecord& record) { ActiveDosFiles().SetSearchRecord(record); }
bool FileExists(const Text& name) { return ActiveDosFiles().FileExists(name); }
bool DirectoryExists(std::string_view path) { return ActiveDosFiles().DirectoryExists(path); }
Text EnvironmentValue(const Text& variable) { return ActiveDosEnvironment().EnvironmentValue(variable); }
bool SearchPathElement(std::uint16_t n, Text& element) {
    return ActiveDosEnvironment().SearchPathElement(n, element);
}

// Pure, so that every reader says what it does; this is the plain form a reader that
// holds no bytes of its own calls.
std::uint16_t DosFileReader::ReadBlockInPlace(FileHandle handle, unsigned char* buffer,
                                        std::uint16_t size, const unsigned char*& data,
                                        std::uint16_t& delivered) {
    data = buffer;
    return ReadBlock(handle, buffer, size, delivered);
}

bool SearchPathElementOf(std::string_view searchPath, std::uint16_t n, Text& element) {
    std::size_t start = 0;
    for (std::uint16_t i = 1; start <= searchPath.size(); ++i) {
        std::size_t end = searchPath.find(';', start);
        if (end == std::string_view::npos) end = searchPath.size();
        if (i == n) {
            element = Text(searchPath.substr(start, end - start));
            return true;
        }
        start = end + 1;
    }
    return false;
}

Text ProgramPath() { return ActiveDosEnvironment().ProgramPath(); }
DosVersionNumber DosVersion() { return ActiveDosEnvironment().DosVersion(); }
std::int32_t TimeOfDayMs() { return ActiveDosEnvironment().TimeOfDayMs(); }
std::uint8_t CurrentDrive() { return ActiveDosEnvironment().CurrentDrive(); }
bool CurrentDirectory(std::uint8_t drive, Text& directory) {
    return ActiveDosEnvironment().CurrentDirectory(drive, directory);
}
std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) {
    return ActiveDosEnvironment().CurrentDirectoryStatus(drive, directory);
}

}  // namespace gx
