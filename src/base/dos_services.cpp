#include "base/dos_services.h"

#include <cstdio>
#include <cstdlib>

namespace gx {

namespace {
DosHost* ActiveHost = nullptr;  // put in force at start-up (the platform) or by a test
}  // namespace

DosHost& ActiveDosHost() {
    // No host in force is a fault of the program's start, not of the user's input:
    // there is no DOS to ask, so nothing sensible can follow.
    if (ActiveHost == nullptr) {
        std::fputs("gx: no DOS host in force\n", stderr);
        std::abort();
    }
    return *ActiveHost;
}
void UseDosHost(DosHost* host) { ActiveHost = host; }

SearchRecord::~SearchRecord() {
    if (HostSlot >= 0) ActiveDosHost().EndSearch(*this);
}

std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) {
    return ActiveDosHost().FindFirst(pattern, attributes, record);
}
std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) {
    return ActiveDosHost().FindFirstLong(pattern, attributes, record);
}
std::uint16_t FindNext(SearchRecord& record) { return ActiveDosHost().FindNext(record); }
void SetSearchRecord(SearchRecord& record) { ActiveDosHost().SetSearchRecord(record); }
bool FileExists(const Text& name) { return ActiveDosHost().FileExists(name); }
Text EnvironmentValue(const Text& variable) { return ActiveDosHost().EnvironmentValue(variable); }
bool SearchPathElement(std::uint16_t n, Text& element) {
    return ActiveDosHost().SearchPathElement(n, element);
}

std::uint16_t DosHost::FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                     SearchRecord& record) {
    return FindFirst(Text(pattern), attributes, record);
}

std::uint16_t DosHost::OpenFileReadLong(std::string_view name, FileHandle& handle) {
    return OpenFileRead(Text(name), handle);
}

std::uint16_t DosFileReader::ReadBlockInPlace(FileHandle handle, unsigned char* buffer,
                                        std::uint16_t size, const unsigned char*& data,
                                        std::uint16_t& delivered) {
    data = buffer;
    return ReadBlock(handle, buffer, size, delivered);
}

ThreadFileReader* DosHost::NewThreadReader() { return nullptr; }

bool DosHost::MakeReadyForReader(std::string_view, HostPathText&) { return false; }

void DosHost::ListAhead(unsigned) {}

std::uint16_t DosHost::CurrentDirectoryStatus(std::uint8_t drive, Text& directory) {
    return CurrentDirectory(drive, directory) ? 0 : DosPathNotFound;
}

bool DosHost::SearchPathElement(std::uint16_t n, Text& element) {
    return SearchPathElementOf(EnvironmentValue("PATH").View(), n, element);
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

Text ProgramPath() { return ActiveDosHost().ProgramPath(); }
DosVersionNumber DosVersion() { return ActiveDosHost().DosVersion(); }
std::int32_t TimeOfDayMs() { return ActiveDosHost().TimeOfDayMs(); }
std::uint8_t CurrentDrive() { return ActiveDosHost().CurrentDrive(); }
bool CurrentDirectory(std::uint8_t drive, Text& directory) {
    return ActiveDosHost().CurrentDirectory(drive, directory);
}
std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) {
    return ActiveDosHost().CurrentDirectoryStatus(drive, directory);
}

}  // namespace gx
