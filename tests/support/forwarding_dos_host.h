#pragma once
// A host that passes every call on to another host, so that a test overrides only the
// calls it changes (a hook before an open, a read that fails) over the real host or an
// in-memory one.

#include "base/dos_services.h"

namespace gx::testing {

class ForwardingDosHost : public DosHost {
public:
    explicit ForwardingDosHost(DosHost& target) : target_(target) {}

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) override {
        return target_.FindFirst(pattern, attributes, record);
    }
    std::uint16_t FindNext(SearchRecord& record) override { return target_.FindNext(record); }
    void SetSearchRecord(SearchRecord& record) override { target_.SetSearchRecord(record); }
    void EndSearch(SearchRecord& record) override { target_.EndSearch(record); }
    bool FileExists(const Text& name) override { return target_.FileExists(name); }
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override {
        return target_.OpenFileRead(name, handle);
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        return target_.ReadBlock(handle, buffer, size, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return target_.CloseFile(handle); }
    Text EnvironmentValue(const Text& variable) override { return target_.EnvironmentValue(variable); }
    bool SearchPathElement(std::uint16_t n, Text& element) override {
        return target_.SearchPathElement(n, element);
    }
    Text ProgramPath() override { return target_.ProgramPath(); }
    DosVersionNumber DosVersion() override { return target_.DosVersion(); }
    std::int32_t TimeOfDayMs() override { return target_.TimeOfDayMs(); }
    std::uint8_t CurrentDrive() override { return target_.CurrentDrive(); }
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override {
        return target_.CurrentDirectory(drive, directory);
    }
    std::uint16_t CurrentDirectoryStatus(std::uint8_t drive, Text& directory) override {
        return target_.CurrentDirectoryStatus(drive, directory);
    }

private:
    DosHost& target_;
};

}  // namespace gx::testing
