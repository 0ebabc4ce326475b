/*
 * Serves one in-memory file, described by file_, through the DOS host interface, with open errors,
 * read errors and short reads on demand. An open resets offset_, each successful read advances it,
 * and a close frees the single handle for the next open. Directory searches find nothing, and the
 * environment, clock and version answers are constants.
 */
#include "fake_dos_host.h"

#include <algorithm>
#include <cstring>

namespace gx::fuzz {

namespace {
constexpr FileHandle ServedHandle = 7;  // the one handle this host ever gives out
}  // namespace

std::uint16_t FakeDosHost::FindFirst(const Text&, std::uint8_t, SearchRecord&) {
    return DosNoMoreFiles;
}
std::uint16_t FakeDosHost::FindNext(SearchRecord&) { return DosNoMoreFiles; }
void FakeDosHost::SetSearchRecord(SearchRecord&) {}
void FakeDosHost::EndSearch(SearchRecord& record) { record.HostSlot = -1; }

bool FakeDosHost::FileExists(const Text& name) {
    // An empty file_.Name means no file exists, even when the name asked for is empty too.
    return !file_.Name.empty() && name.View() == file_.Name;
}

std::uint16_t FakeDosHost::OpenFileRead(const Text& name, FileHandle& handle) {
    if (name.View() != file_.Name) return DosFileNotFound;
    if (file_.FailOpen) return DosAccessDenied;
    if (openHandles_ != 0) return DosTooManyOpenFiles;  // GX keeps one file open at a time
    ++openHandles_;
    offset_ = 0;
    handle = ServedHandle;
    return 0;
}

std::uint16_t FakeDosHost::ReadBlock(FileHandle handle, unsigned char* buffer,
                                     std::uint16_t size, std::uint16_t& delivered) {
    delivered = 0;
    if (handle != ServedHandle || openHandles_ == 0) return DosInvalidHandle;
    ++readCalls_;
    // Counting starts at 1 and runs on across opens. A failed read leaves offset_ where it was and
    // adds nothing to readStarts_.
    if (readCalls_ == file_.FailingRead) return DosReadFault;
    std::size_t take = std::min<std::size_t>(size, file_.Bytes.size() - offset_);
    if (!file_.Deliveries.empty()) {
        // The limits repeat in turn: with {5, 0}, a 12-byte file read in large blocks arrives as
        // 5, 1, 5, 1, then 0 bytes.
        const std::uint16_t most =
            file_.Deliveries[static_cast<std::size_t>(readCalls_ - 1) % file_.Deliveries.size()];
        // A short read still gives at least one byte: a read of none means the end.
        take = std::min<std::size_t>(take, std::max<std::uint16_t>(most, 1));
    }
    readStarts_.push_back(offset_);
    if (take != 0) std::memcpy(buffer, file_.Bytes.data() + offset_, take);
    offset_ += take;
    delivered = static_cast<std::uint16_t>(take);
    return 0;
}

std::uint16_t FakeDosHost::CloseFile(FileHandle handle) {
    if (handle != ServedHandle || openHandles_ == 0) return DosInvalidHandle;
    --openHandles_;
    return 0;
}

Text FakeDosHost::EnvironmentValue(const Text&) { return Text(); }
Text FakeDosHost::ProgramPath() { return Text("C:\\GX\\GX.EXE"); }
DosVersionNumber FakeDosHost::DosVersion() { return DosVersionNumber{5, 0}; }
std::int32_t FakeDosHost::TimeOfDayMs() { return 0; }
std::uint8_t FakeDosHost::CurrentDrive() { return DriveC; }
bool FakeDosHost::CurrentDirectory(std::uint8_t drive, Text& directory) {
    // Drive 0 gets the same answer as DriveC, the drive CurrentDrive reports.
    if (drive != 0 && drive != DriveC) return false;
    directory = "C:\\WORK";
    return true;
}

}  // namespace gx::fuzz
