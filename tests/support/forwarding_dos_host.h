#pragma once
// A host that passes every call on to another host, so that a test overrides only the
// calls it changes (a hook before an open, a read that fails) over the real host or an
// in-memory one; and a thread reader that passes every call on to another reader.
//
// Every call of the host's interfaces is pure, so a call added to one of them later
// leaves these abstract, and the tests that make them do not build, until they pass it
// on too: a wrapper cannot fall back on an answer of its own.

#include <string_view>
#include <type_traits>

#include "base/dos_services.h"

namespace gx::testing {

class ForwardingDosHost : public DosHost {
public:
    /// Passes every call on to target, which must outlive this host.
    explicit ForwardingDosHost(DosHost& target) : target_(target) {}

    // --- Files and directory searches ---------------------------------------------
    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) override {
        return target_.FindFirst(pattern, attributes, record);
    }
    std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes,
                                SearchRecord& record) override {
        return target_.FindFirstLong(pattern, attributes, record);
    }
    std::uint16_t FindNext(SearchRecord& record) override { return target_.FindNext(record); }
    void SetSearchRecord(SearchRecord& record) override { target_.SetSearchRecord(record); }
    void EndSearch(SearchRecord& record) override { target_.EndSearch(record); }
    bool FileExists(const Text& name) override { return target_.FileExists(name); }
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override {
        return target_.OpenFileRead(name, handle);
    }
    std::uint16_t OpenFileReadLong(std::string_view name, FileHandle& handle) override {
        return target_.OpenFileReadLong(name, handle);
    }
    bool DirectoryExists(std::string_view path) override { return target_.DirectoryExists(path); }
    std::uint16_t OpenStandardInput(FileHandle& handle) override { return target_.OpenStandardInput(handle); }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        return target_.ReadBlock(handle, buffer, size, delivered);
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        return target_.ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return target_.CloseFile(handle); }

    // --- Environment, clock and program -------------------------------------------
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

    // --- Reader threads -----------------------------------------------------------
    ThreadFileReader* ThreadReader(unsigned n) override { return target_.ThreadReader(n); }
    bool PrepareForReader(std::string_view name, HostPathText& ready) override {
        return target_.PrepareForReader(name, ready);
    }
    void ListAhead(unsigned threads) override { target_.ListAhead(threads); }

private:
    DosHost& target_;
};

static_assert(!std::is_abstract_v<ForwardingDosHost>, "ForwardingDosHost must pass every call on");

class ForwardingThreadReader : public ThreadFileReader {
public:
    /// Passes every call on to target, which must outlive this reader.
    explicit ForwardingThreadReader(ThreadFileReader& target) : target_(target) {}

    std::uint16_t OpenReadyFile(std::string_view ready, FileHandle& handle) override {
        return target_.OpenReadyFile(ready, handle);
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        return target_.ReadBlock(handle, buffer, size, delivered);
    }
    std::uint16_t ReadBlockInPlace(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                                   const unsigned char*& data, std::uint16_t& delivered) override {
        return target_.ReadBlockInPlace(handle, buffer, size, data, delivered);
    }
    std::uint16_t CloseFile(FileHandle handle) override { return target_.CloseFile(handle); }

private:
    ThreadFileReader& target_;
};

static_assert(!std::is_abstract_v<ForwardingThreadReader>, "ForwardingThreadReader must pass every call on");

}  // namespace gx::testing
