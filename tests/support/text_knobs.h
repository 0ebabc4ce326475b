#pragma once
// Scoped guards for the text engine's process-wide settings that tests change: each
// puts the start value back when its scope ends, however the test ended.

#include <cstddef>

#include "text/line_skip.h"
#include "text/match_engine.h"

namespace gx::testing {

/// Keeps the bulk line skip to steps of at most bytes; the widest step after.
class ScopedBlockStep {
public:
    explicit ScopedBlockStep(std::size_t bytes) { LimitBlockStep(bytes); }
    ~ScopedBlockStep() { LimitBlockStep(WidestBlockStep()); }
    ScopedBlockStep(const ScopedBlockStep&) = delete;
    ScopedBlockStep& operator=(const ScopedBlockStep&) = delete;
};

/// For a test that changes UpperTable: the default case map in use before and after.
class ScopedCaseMap {
public:
    ScopedCaseMap() { LoadCaseMap(); }
    ~ScopedCaseMap() { LoadCaseMap(); }
    ScopedCaseMap(const ScopedCaseMap&) = delete;
    ScopedCaseMap& operator=(const ScopedCaseMap&) = delete;
};

}  // namespace gx::testing
