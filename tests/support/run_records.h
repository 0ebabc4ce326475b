#pragma once
// The driver's records for tests: one reset of everything a run writes, and scoped
// guards for the scan's process-wide settings.

#include "driver/file_scan.h"
#include "driver/search_state.h"

namespace gx::testing {

/// What a scan leaves behind cleared, the settings kept: the totals, the last key and
/// the progress state as before the first file.
inline void ResetRunOutcome() {
    SearchTotals = SearchTotalsRecord{};
    LastKey = 0;
    ProgressLine = ProgressLineRecord{};
}

/// Every record of the run as before a run: the settings as start-up gives them
/// (ResetSearchState), no match table, and the outcome cleared, so nothing of an
/// earlier test shows through.
inline void ResetRunRecords() {
    ResetSearchState();
    MatchTable.fill(0);
    ResetRunOutcome();
}

/// Scans with the bulk path on or off for one scope; on (the start value) after.
class ScopedBlockScan {
public:
    explicit ScopedBlockScan(bool on) { UseBlockScan(on); }
    ~ScopedBlockScan() { UseBlockScan(true); }
    ScopedBlockScan(const ScopedBlockScan&) = delete;
    ScopedBlockScan& operator=(const ScopedBlockScan&) = delete;
};

/// Reads files through the first bytes of the block buffer for one scope; the whole
/// buffer after.
class ScopedScanBlock {
public:
    explicit ScopedScanBlock(std::uint16_t bytes) { LimitScanBlock(bytes); }
    ~ScopedScanBlock() { LimitScanBlock(ScanBlockSize); }
    ScopedScanBlock(const ScopedScanBlock&) = delete;
    ScopedScanBlock& operator=(const ScopedScanBlock&) = delete;
};

}  // namespace gx::testing
