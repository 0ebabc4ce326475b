// Placeholder host: finds nothing and opens nothing until the real services land.
#include "platform/posix_dos.h"

#include <unistd.h>

#include <climits>
#include <ctime>

namespace gx {

PosixDosHost& PosixDos() {
    static PosixDosHost host;
    return host;
}

std::string HostPathOf(const Text&) { return std::string(); }
Text DosPathOf(std::string_view hostPath) {
    Text result("C:");
    for (char c : hostPath) result.Append(static_cast<unsigned char>(c == '/' ? '\\' : c));
    return result;
}

std::uint16_t PosixDosHost::FindFirst(const Text&, std::uint8_t, SearchRecord&) {
    return DosNoMoreFiles;
}
std::uint16_t PosixDosHost::FindNext(SearchRecord&) { return DosNoMoreFiles; }
void PosixDosHost::SetSearchRecord(SearchRecord&) {}
void PosixDosHost::EndSearch(SearchRecord& record) { record.HostSlot = -1; }
bool PosixDosHost::FileExists(const Text&) { return false; }
std::uint16_t PosixDosHost::OpenFileRead(const Text&, FileHandle&) { return DosFileNotFound; }
std::uint16_t PosixDosHost::ReadBlock(FileHandle, unsigned char*, std::uint16_t,
                                      std::uint16_t& delivered) {
    delivered = 0;
    return DosInvalidHandle;
}
std::uint16_t PosixDosHost::CloseFile(FileHandle) { return 0; }
Text PosixDosHost::EnvironmentValue(const Text&) { return Text(); }
Text PosixDosHost::ProgramPath() { return Text(); }
DosVersionNumber PosixDosHost::DosVersion() { return {5, 0}; }
std::int32_t PosixDosHost::TimeOfDayMs() { return 0; }
std::uint8_t PosixDosHost::CurrentDrive() { return DriveC; }
bool PosixDosHost::CurrentDirectory(std::uint8_t drive, Text& directory) {
    if (drive != 0 && drive != DriveC) return false;
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return false;
    directory = DosPathOf(buffer);
    return true;
}

}  // namespace gx
