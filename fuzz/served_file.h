#pragma once
// One file of given bytes under one name, as a fuzz input describes it, and the tests'
// in-memory DOS host serving it: blocks of the sizes the input chooses (short reads
// included), a read error from a chosen read on, or a refused open. No other file
// exists; the current directory is C:\WORK.

#include <cstdint>
#include <string>
#include <vector>

#include "base/dos_services.h"
#include "support/memory_dos_host.h"

namespace gx::fuzz {

/// How the one file is served.
struct ServedFile {
    std::string Name;                      ///< the DOS name it is found under
    std::vector<unsigned char> Bytes;      ///< its contents
    std::vector<std::uint16_t> Deliveries; ///< most bytes each read gives, in turn, cycled (0: all asked); empty: all asked
    int FailingRead = 0;                   ///< the first read (from 1) that reports an error; 0: none
    bool FailOpen = false;                 ///< the open reports access denied
};

/// A host that serves file alone and, as GX does, keeps one file open at a time.
inline testing::MemoryDosHost HostServing(const ServedFile& file) {
    testing::MemoryDosHost host;
    host.AddFile(file.Name, std::string(file.Bytes.begin(), file.Bytes.end()));
    host.Deliveries = file.Deliveries;
    if (file.FailingRead != 0) {
        host.ReadError = DosReadFault;
        host.FailingRead = file.FailingRead - 1;
    }
    if (file.FailOpen) host.OpenError = DosAccessDenied;
    host.OpenLimit = 1;
    return host;
}

}  // namespace gx::fuzz
