/*
 * Forwards the free DOS service functions to one current host, looked up afresh at each call, so a
 * switch of host takes effect from the next call on.
 */
#include "platform/dos_services.h"

#include "platform/posix_dos.h"

namespace gx {

namespace {
DosHost* activeHost = nullptr;  // a test's host, or null for the real one
}  // namespace

// PosixDos() makes its host at the first call, so none is made here while another is set.
DosHost& ActiveDosHost() { return activeHost != nullptr ? *activeHost : PosixDos(); }
// The pointer is only borrowed: the host must outlive its use here, and null brings PosixDos()
// back.
void UseDosHost(DosHost* host) { activeHost = host; }

SearchRecord::~SearchRecord() {
    // A negative slot means there is nothing to end. The search ends on the host current now, so a
    // record should go before its host is switched.
    if (HostSlot >= 0) ActiveDosHost().EndSearch(*this);
}

std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) {
    return ActiveDosHost().FindFirst(pattern, attributes, record);
}
std::uint16_t FindNext(SearchRecord& record) { return ActiveDosHost().FindNext(record); }
void SetSearchRecord(SearchRecord& record) { ActiveDosHost().SetSearchRecord(record); }
bool FileExists(const Text& name) { return ActiveDosHost().FileExists(name); }
Text EnvironmentValue(const Text& variable) { return ActiveDosHost().EnvironmentValue(variable); }
Text ProgramPath() { return ActiveDosHost().ProgramPath(); }
DosVersionNumber DosVersion() { return ActiveDosHost().DosVersion(); }
std::int32_t TimeOfDayMs() { return ActiveDosHost().TimeOfDayMs(); }
std::uint8_t CurrentDrive() { return ActiveDosHost().CurrentDrive(); }
bool CurrentDirectory(std::uint8_t drive, Text& directory) {
    return ActiveDosHost().CurrentDirectory(drive, directory);
}

}  // namespace gx
