#pragma once
// An in-memory DosHost for the text engine's tests: one file served from a byte string
// in blocks (optionally shorter than asked, optionally failing at a chosen read), and a
// fixed set of drives and current directories. Put it in force with ScopedDosHost.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/dos_services.h"

namespace gx::testing {

class FakeDosHost : public DosHost {
public:
    static constexpr FileHandle TheHandle = 7;
    static constexpr int NeverFail = -1;

    std::string Contents;             // the one file's bytes
    bool OpenFails = false;           // OpenFileRead answers file not found
    int FailAtRead = NeverFail;       // the read with this number (from 0) reports an error
    std::uint32_t ShortReadSeed = 0;  // non-zero: each read delivers a random 1..size bytes

    int OpenCount = 0;
    int CloseCount = 0;
    std::vector<std::uint16_t> SizesAsked;  // one entry per ReadBlock call
    std::size_t Offset = 0;                 // the file's current position
    bool EndReported = false;               // a read has delivered 0 bytes

    std::uint8_t Drive = DriveC;
    std::vector<std::pair<std::uint8_t, std::string>> Directories = {{1, "A:\\"},
                                                                     {3, "C:\\WORK"}};

    std::uint16_t OpenFileRead(const Text&, FileHandle& handle) override {
        if (OpenFails) return DosFileNotFound;
        ++OpenCount;
        Offset = 0;
        EndReported = false;
        shortReads_.seed(ShortReadSeed);
        handle = TheHandle;
        return 0;
    }
    std::uint16_t ReadBlock(FileHandle handle, unsigned char* buffer, std::uint16_t size,
                            std::uint16_t& delivered) override {
        const int number = static_cast<int>(SizesAsked.size());
        SizesAsked.push_back(size);
        delivered = 0;
        if (handle != TheHandle) return DosInvalidHandle;
        if (number == FailAtRead) {
            failedAfterEnd_ = EndReported;
            return DosReadFault;
        }
        std::size_t take = std::min<std::size_t>(size, Contents.size() - Offset);
        if (ShortReadSeed != 0 && take > 1)
            take = std::uniform_int_distribution<std::size_t>(1, take)(shortReads_);
        if (take != 0) std::memcpy(buffer, Contents.data() + Offset, take);
        Offset += take;
        EndReported = EndReported || take == 0;
        delivered = static_cast<std::uint16_t>(take);
        return 0;
    }
    std::uint16_t CloseFile(FileHandle) override {
        ++CloseCount;
        return 0;
    }
    std::uint8_t CurrentDrive() override { return Drive; }
    bool CurrentDirectory(std::uint8_t drive, Text& directory) override {
        const std::uint8_t wanted = drive == 0 ? Drive : drive;
        for (const auto& [number, path] : Directories)
            if (number == wanted) {
                directory = Text(path);
                return true;
            }
        return false;
    }

    // Nothing else is asked of the host by the text engine.
    std::uint16_t FindFirst(const Text&, std::uint8_t, SearchRecord&) override {
        return DosNoMoreFiles;
    }
    std::uint16_t FindNext(SearchRecord&) override { return DosNoMoreFiles; }
    void SetSearchRecord(SearchRecord&) override {}
    void EndSearch(SearchRecord& record) override { record.HostSlot = -1; }
    bool FileExists(const Text&) override { return false; }
    Text EnvironmentValue(const Text&) override { return Text(); }
    Text ProgramPath() override { return Text(); }
    DosVersionNumber DosVersion() override { return {5, 0}; }
    std::int32_t TimeOfDayMs() override { return 0; }

    /// True when the chosen read failed after the end of the data had been reported.
    bool FailedAfterEnd() const { return failedAfterEnd_; }

private:
    std::mt19937 shortReads_;
    bool failedAfterEnd_ = false;
};

/// Puts a host in force for one scope and brings back the real one after.
class ScopedDosHost {
public:
    explicit ScopedDosHost(DosHost& host) { UseDosHost(&host); }
    ~ScopedDosHost() { UseDosHost(nullptr); }
    ScopedDosHost(const ScopedDosHost&) = delete;
    ScopedDosHost& operator=(const ScopedDosHost&) = delete;
};

}  // namespace gx::testing
