#pragma once
// PackedStringList: a numbered list of texts packed into one pool, each text stored
// as its length byte and its bytes, found through a table of 16-bit offsets. It is
// the one store in GX that grows; a memory request that cannot be met comes back
// empty and is reported as a status, never by ending the program.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// The most entries a list may be created with (the table of offsets stays in 64 KB).
inline constexpr std::uint32_t PackedMaxEntries = 32760;
/// The most bytes of text the pool may hold in all (16-bit offsets reach them).
inline constexpr std::uint32_t PackedMaxBytes = 65521;
/// Status of a creation that asked for more than the limits allow.
inline constexpr std::uint16_t PackedStatusTooLarge = 8501;
/// Status of a creation whose memory could not be had.
inline constexpr std::uint16_t PackedStatusNoMemory = 8;
/// Bytes a full pool grows by when a text does not fit.
inline constexpr std::uint32_t PackedPoolGrowth = 1000;
/// Entries a full table of offsets grows by.
inline constexpr std::uint32_t PackedTableGrowth = 100;

/// One list. Plain record; its two blocks come from the heap and belong to it.
struct PackedStringList {
    std::uint16_t* Offsets = nullptr;  ///< pool offset of each entry's length byte
    std::uint32_t TableSize = 0;       ///< entries the table can hold
    std::uint32_t Count = 0;           ///< entries added
    unsigned char* Pool = nullptr;     ///< length byte and bytes of every entry, in order
    std::uint32_t PoolSize = 0;        ///< bytes the pool can hold
    std::uint32_t PoolUsed = 0;        ///< bytes taken
    std::uint16_t Status = 0;          ///< of the last creation: 0, 8501 or 8
};

/// Makes list empty with room for entries texts and bytes of text; false (and Status
/// 8501 or 8) when a limit is passed or memory runs out, true and Status 0 otherwise.
bool CreatePackedList(PackedStringList& list, std::uint32_t entries, std::uint32_t bytes);
/// Adds text as the next entry; its number (from 1), or 0 when it cannot be stored.
/// Leaves Status as it is.
std::uint32_t AddPackedText(PackedStringList& list, const Text& text);
/// The text of entry n; empty for 0 or a number above the last entry.
Text PackedText(const PackedStringList& list, std::uint32_t n);
/// The same bytes where the list holds them, valid until the list changes.
std::string_view PackedView(const PackedStringList& list, std::uint32_t n);
/// Gives the list's memory back and makes it empty.
void FreePackedList(PackedStringList& list);

/// For tests: asked before each memory request of the store with its size in bytes;
/// false makes the request come back empty. nullptr: every request goes to the heap.
using MemoryRequestGate = bool (*)(std::size_t bytes);
void SetPackedMemoryGate(MemoryRequestGate gate);

}  // namespace gx
