#pragma once
// A scoped guard for the ignore list's process-wide test setting.

#include "ignore/packed_string_list.h"

namespace gx::testing {

/// Puts gate before the packed store's memory requests for one scope; none after.
class ScopedPackedMemoryGate {
public:
    explicit ScopedPackedMemoryGate(MemoryRequestGate gate) { SetPackedMemoryGate(gate); }
    ~ScopedPackedMemoryGate() { SetPackedMemoryGate(nullptr); }
    ScopedPackedMemoryGate(const ScopedPackedMemoryGate&) = delete;
    ScopedPackedMemoryGate& operator=(const ScopedPackedMemoryGate&) = delete;
};

}  // namespace gx::testing
