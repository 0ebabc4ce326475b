/*
 * Keeps length-prefixed texts end to end in one heap pool and finds them by number through a table
 * of offsets. Creation sizes both blocks, and adding enlarges whichever is full before writing
 * anything. Both blocks are requested through one gate that tests can set, so a refusal looks the
 * same as an exhausted heap.
 */
#include "ignore/packed_string_list.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gx {

namespace {

MemoryRequestGate MemoryGate = nullptr;  // tests only: refuses chosen requests

// A block of count items, or nullptr when the memory cannot be had.
template <typename T>
T* RequestBlock(std::uint32_t count) {
    if (MemoryGate != nullptr && !MemoryGate(sizeof(T) * count)) return nullptr;
    return new (std::nothrow) T[count];
}

// Moves block to a new one of newCount items, keeping the first used ones.
template <typename T>
bool GrowBlock(T*& block, std::uint32_t& count, std::uint32_t newCount, std::uint32_t used) {
    // The old block is let go only after the copy, so a refused request leaves block and count as
    // they were and the list still readable.
    T* grown = RequestBlock<T>(newCount);
    if (grown == nullptr) return false;
    if (used != 0) std::memcpy(grown, block, sizeof(T) * used);
    delete[] block;
    block = grown;
    count = newCount;
    return true;
}

}  // namespace

bool CreatePackedList(PackedStringList& list, std::uint32_t entries, std::uint32_t bytes) {
    FreePackedList(list);
    if (entries > PackedMaxEntries || bytes > PackedMaxBytes) {
        list.Status = PackedStatusTooLarge;
        return false;
    }
    list.Offsets = RequestBlock<std::uint16_t>(entries);
    list.Pool = RequestBlock<unsigned char>(bytes);
    if (list.Offsets == nullptr || list.Pool == nullptr) {
        FreePackedList(list);
        list.Status = PackedStatusNoMemory;
        return false;
    }
    list.TableSize = entries;
    list.PoolSize = bytes;
    list.Status = 0;
    return true;
}

std::uint32_t AddPackedText(PackedStringList& list, const Text& text) {
    const std::uint32_t needed = static_cast<std::uint32_t>(text.Length()) + 1;
    // The length byte counts too: with 177 bytes, 44 three-byte texts take 176, and the 45th needs
    // 4 with 1 left, so the pool grows to 1177.
    if (list.PoolSize - list.PoolUsed < needed && list.PoolSize < PackedMaxBytes) {
        const std::uint32_t grown = std::min(list.PoolSize + PackedPoolGrowth, PackedMaxBytes);
        if (!GrowBlock(list.Pool, list.PoolSize, grown, list.PoolUsed)) return 0;
    }
    if (list.Count == list.TableSize && list.TableSize < PackedMaxEntries) {
        const std::uint32_t grown = std::min(list.TableSize + PackedTableGrowth, PackedMaxEntries);
        if (!GrowBlock(list.Offsets, list.TableSize, grown, list.Count)) return 0;
    }
    // Still short here means a limit was reached: growth was skipped, or its capped step was too
    // small.
    if (list.PoolSize - list.PoolUsed < needed || list.Count == list.TableSize) return 0;

    list.Offsets[list.Count] = static_cast<std::uint16_t>(list.PoolUsed);
    list.Pool[list.PoolUsed] = static_cast<unsigned char>(text.Length());
    if (!text.Empty()) std::memcpy(list.Pool + list.PoolUsed + 1, text.Bytes(), text.Length());
    list.PoolUsed += needed;
    return ++list.Count;
}

Text PackedText(const PackedStringList& list, std::uint32_t n) { return Text(PackedView(list, n)); }

std::string_view PackedView(const PackedStringList& list, std::uint32_t n) {
    // This test also keeps the null blocks of an empty list from being read.
    if (n == 0 || n > list.Count) return {};
    const unsigned char* entry = list.Pool + list.Offsets[n - 1];
    return std::string_view(reinterpret_cast<const char*>(entry + 1), entry[0]);
}

void FreePackedList(PackedStringList& list) {
    delete[] list.Offsets;
    delete[] list.Pool;
    // Status outlives the reset, so a caller can still read why a creation failed after freeing
    // the list.
    const std::uint16_t status = list.Status;
    list = PackedStringList{};
    list.Status = status;
}

void SetPackedMemoryGate(MemoryRequestGate gate) { MemoryGate = gate; }

}  // namespace gx
