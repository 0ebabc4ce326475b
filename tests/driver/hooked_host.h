#pragma once
// The real host with every call passed on and five hooks, for the tests of the search
// with reader threads: AfterEntry sees every entry a directory search delivers before
// the walk does, a file Unready names is not prepared for a reader, a reader opening
// a file named HeldName waits until Release, AfterHostClose sees every file closed
// on the screen's thread, and NoThreadReaders leaves the host without readers. Readers
// are the host's own, wrapped so that a test can hold one and count the files they
// closed. With no hook set it answers as the real host.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include <string_view>

#include "base/dos_services.h"
#include "platform/posix/posix_dos.h"
#include "support/forwarding_dos_host.h"

namespace gx::testing {

class HookedHost;

/// One of the real host's thread readers, held at the open of HeldName and counting
/// every close.
class HeldReader final : public ForwardingThreadReader {
public:
    /// Reads through inner, a reader of host's target.
    HeldReader(HookedHost& host, ThreadFileReader& inner) : ForwardingThreadReader(inner), host_(host) {}
    std::uint16_t OpenReadyFile(std::string_view ready, FileHandle& handle) override;
    std::uint16_t CloseFile(FileHandle handle) override;

private:
    HookedHost& host_;
};

class HookedHost final : public ForwardingDosHost {
public:
    std::function<void(const SearchRecord&)> AfterEntry;  ///< sees each entry delivered
    std::function<bool(std::string_view name)> Unready;   ///< true: not prepared for a reader
    std::string HeldName;                  ///< set while no reader runs
    std::function<void()> AfterHostClose;  ///< a file closed through the host, not a reader
    bool NoThreadReaders = false;          ///< set: the host reads files on no other thread
    /// Not 0 for a directory search of pattern: it fails with that DOS code.
    std::function<std::uint16_t(std::string_view pattern)> Unlisted;

    /// Passes every call on to the real host.
    HookedHost() : ForwardingDosHost(PosixDos()) {}

    /// Lets a reader held at HeldName go on.
    void Release() {
        std::lock_guard lock(guard_);
        released_ = true;
        changed_.notify_all();
    }
    /// At most 30 s: a test that goes wrong fails rather than hangs.
    void WaitUntilReleased() {
        std::unique_lock lock(guard_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }
    /// True once the readers closed count files since the last Reset (at most 30 s).
    bool WaitForCloses(int count) {
        std::unique_lock lock(guard_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [this, count] { return closes_ >= count; });
    }
    /// Counts one file closed by a reader.
    void CountClose() {
        std::lock_guard lock(guard_);
        ++closes_;
        changed_.notify_all();
    }
    /// Holds readers again, and counts closes from 0.
    void Reset() {
        std::lock_guard lock(guard_);
        released_ = false;
        closes_ = 0;
    }

    std::uint16_t FindFirst(const Text& pattern, std::uint8_t attributes, SearchRecord& record) override {
        if (const std::uint16_t refused = Refused(pattern.View())) return refused;
        return Delivered(ForwardingDosHost::FindFirst(pattern, attributes, record), record);
    }
    std::uint16_t FindFirstLong(std::string_view pattern, std::uint8_t attributes, SearchRecord& record) override {
        if (const std::uint16_t refused = Refused(pattern)) return refused;
        return Delivered(ForwardingDosHost::FindFirstLong(pattern, attributes, record), record);
    }
    std::uint16_t FindNext(SearchRecord& record) override {
        return Delivered(ForwardingDosHost::FindNext(record), record);
    }
    std::uint16_t CloseFile(FileHandle handle) override {
        const std::uint16_t result = ForwardingDosHost::CloseFile(handle);
        if (AfterHostClose) AfterHostClose();
        return result;
    }
    ThreadFileReader* ThreadReader(unsigned n) override {
        if (NoThreadReaders) return nullptr;
        ThreadFileReader* inner = ForwardingDosHost::ThreadReader(n);
        if (inner == nullptr) return nullptr;
        // The real host's reader n is the same one every time, and so is its wrapper.
        while (held_.size() <= n) held_.push_back(std::make_unique<HeldReader>(*this, *ForwardingDosHost::ThreadReader(static_cast<unsigned>(held_.size()))));
        return held_[n].get();
    }
    bool PrepareForReader(std::string_view name, HostPathText& ready) override {
        if (Unready && Unready(name)) return false;
        return ForwardingDosHost::PrepareForReader(name, ready);
    }

private:
    std::uint16_t Refused(std::string_view pattern) const { return Unlisted ? Unlisted(pattern) : 0; }
    std::uint16_t Delivered(std::uint16_t result, const SearchRecord& record) {
        if (result == 0 && AfterEntry) AfterEntry(record);
        return result;
    }

    std::vector<std::unique_ptr<HeldReader>> held_;  // the wrappers of the real host's readers
    std::mutex guard_;
    std::condition_variable changed_;
    bool released_ = false;
    int closes_ = 0;
};

inline std::uint16_t HeldReader::OpenReadyFile(std::string_view ready, FileHandle& handle) {
    if (!host_.HeldName.empty() && ready.ends_with("/" + host_.HeldName)) host_.WaitUntilReleased();
    return ForwardingThreadReader::OpenReadyFile(ready, handle);
}

inline std::uint16_t HeldReader::CloseFile(FileHandle handle) {
    const std::uint16_t result = ForwardingThreadReader::CloseFile(handle);
    host_.CountClose();
    return result;
}

/// Every test's hooked host, one for the whole run: readers are made for the host in
/// force and kept with it, so with one host they are made once and none is left behind.
inline HookedHost& Hooked() {
    static auto* host = new HookedHost;
    return *host;
}

}  // namespace gx::testing
