#pragma once
// A DOS host for fuzzing: one file of given bytes under one name, served in blocks
// whose sizes the fuzz input chooses (short reads included), with a read error at a
// chosen block. No directory holds anything; the current directory is C:\WORK.

#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_services.h"

namespace gx::fuzz {

/// How the one file is served.
struct ServedFile {
    std::string Name;                     ///< the DOS name it is found under
    std::vector<unsigned char> Bytes;     ///< its contents
    std::vector<std::uint16_t> Deliveries;///< most bytes each read gives, in turn, cycled; empty: all asked
    int FailingRead = 0;                  ///< the read (from 1) that reports an error; 0: none
    bool FailOpen = false;                ///< the open reports access denied
};

/// The host that serves one ServedFile.
class FakeDosHost : public DosHost {
public:
    explicit FakeDosHost(ServedFile file) : file_(std::move(file)) {}

    /// Reads made so far, failed ones included.
    int ReadCalls() const { return readCalls_; }
    /// Handles open now.
    int OpenHandles() const { return openHandles_; }
    /// Block boundaries: offset in the file where each successful read began.
    const std::vector<std::size_t>& ReadStarts() const { return readStarts_; }

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes,
                            SearchRecord& record) override;
    std::uint16_t FindNext(SearchRecord& record) override;
    void SetSearchRecord(SearchRecord& record) override;
    void EndSearch(SearchRecord& record) override;
    bool FileExists(const Text& name) override;
    std::uint16_t OpenFileRead(const Text& name, FileHandle& handle) override;
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override;
    std::uint16_t CloseFile(FileHandle handle) override;
    Text EnvironmentValue(const Text& variable) override;
    Text ProgramPath() override;
    DosVersionNumber DosVersion() override;
    std::int32_t TimeOfDayMs() override;
    std::uint8_t CurrentDrive() override;
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override;

private:
    ServedFile file_;
    std::size_t offset_ = 0;   // next byte of the file a read delivers
    int readCalls_ = 0;
    int openHandles_ = 0;
    std::vector<std::size_t> readStarts_;
};

}  // namespace gx::fuzz
