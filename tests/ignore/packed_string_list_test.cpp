// The store behind the ignore list: its limits, growth and memory failures.
#include "ignore/packed_string_list.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ignore_knobs.h"

namespace gx {
namespace {

std::size_t refuseFrom = 0;  // memory requests of this many bytes or more come back empty

bool RefuseLargeRequests(std::size_t bytes) { return bytes < refuseFrom; }

class PackedStringListTest : public ::testing::Test {
protected:
    void TearDown() override { FreePackedList(list); }
    PackedStringList list;
    testing::ScopedPackedMemoryGate gate{nullptr};
};

TEST_F(PackedStringListTest, CreationKeepsToItsLimits) {
    const struct {
        std::uint32_t entries, bytes;
        bool created;
        std::uint16_t status;
    } cases[] = {
        {59, 177, true, 0},
        {0, 0, true, 0},
        {PackedMaxEntries, PackedMaxBytes, true, 0},
        {PackedMaxEntries + 1, 0, false, PackedStatusTooLarge},
        {0, PackedMaxBytes + 1, false, PackedStatusTooLarge},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreatePackedList(list, c.entries, c.bytes), c.created) << c.entries << " " << c.bytes;
        EXPECT_EQ(list.Status, c.status) << c.entries << " " << c.bytes;
    }
}

TEST_F(PackedStringListTest, CreationWithoutMemoryReportsStatus8) {
    refuseFrom = 100;
    SetPackedMemoryGate(RefuseLargeRequests);
    EXPECT_FALSE(CreatePackedList(list, 10, 177));  // the pool is refused, the table is not
    EXPECT_EQ(list.Status, PackedStatusNoMemory);
    EXPECT_EQ(AddPackedText(list, "EXE"), 0u);      // nothing can be added to a failed list
    SetPackedMemoryGate(nullptr);
    EXPECT_TRUE(CreatePackedList(list, 10, 177));   // a later creation succeeds afresh
    EXPECT_EQ(list.Status, 0);
}

TEST_F(PackedStringListTest, NumbersTextsInOrderAndFetchesThemBack) {
    ASSERT_TRUE(CreatePackedList(list, 2, 6));
    const std::string longest(255, 'x');
    EXPECT_EQ(AddPackedText(list, "COM"), 1u);
    EXPECT_EQ(AddPackedText(list, ""), 2u);
    EXPECT_EQ(AddPackedText(list, Text(longest)), 3u);  // beyond the room asked for: grows
    EXPECT_EQ(AddPackedText(list, Text(std::string("a\0b", 3))), 4u);
    EXPECT_EQ(PackedText(list, 1).View(), "COM");
    EXPECT_TRUE(PackedText(list, 2).Empty());
    EXPECT_EQ(PackedText(list, 3).View(), longest);
    EXPECT_EQ(PackedText(list, 4).View(), std::string_view("a\0b", 3));
    EXPECT_TRUE(PackedText(list, 0).Empty());
    EXPECT_TRUE(PackedText(list, 5).Empty());
}

TEST_F(PackedStringListTest, GrowsByStepsAndKeepsWhatItHeld) {
    ASSERT_TRUE(CreatePackedList(list, 0, 0));
    EXPECT_EQ(AddPackedText(list, "A00"), 1u);
    EXPECT_EQ(list.PoolSize, PackedPoolGrowth);
    EXPECT_EQ(list.TableSize, PackedTableGrowth);
    for (int i = 2; i <= 300; ++i) {
        const std::string text = "A" + std::to_string(i);
        ASSERT_EQ(AddPackedText(list, Text(text)), static_cast<std::uint32_t>(i));
    }
    EXPECT_EQ(list.TableSize, 3 * PackedTableGrowth);
    EXPECT_EQ(list.PoolSize, 2 * PackedPoolGrowth);
    EXPECT_EQ(PackedText(list, 1).View(), "A00");
    EXPECT_EQ(PackedText(list, 150).View(), "A150");
    EXPECT_EQ(PackedText(list, 300).View(), "A300");
}

TEST_F(PackedStringListTest, AddingFailsWhenTheTextDoesNotFitUnderTheLimits) {
    // The pool: 255 texts of 255 bytes take 65,280 of its 65,521 bytes.
    ASSERT_TRUE(CreatePackedList(list, 0, 0));
    const Text longest(std::string(255, 'x'));
    for (std::uint32_t n = 1; n <= 255; ++n) ASSERT_EQ(AddPackedText(list, longest), n);
    EXPECT_EQ(AddPackedText(list, longest), 0u);
    EXPECT_EQ(list.PoolSize, PackedMaxBytes);
    EXPECT_EQ(list.Status, 0);  // adding records no status
    EXPECT_EQ(AddPackedText(list, Text(std::string(240, 'y'))), 256u);  // a shorter one fits
    EXPECT_EQ(PackedText(list, 255).View(), longest.View());

    // The table: 32,760 entries at most, even when their texts are empty.
    ASSERT_TRUE(CreatePackedList(list, 0, 0));
    for (std::uint32_t n = 1; n <= PackedMaxEntries; ++n) ASSERT_EQ(AddPackedText(list, ""), n);
    EXPECT_EQ(AddPackedText(list, ""), 0u);
}

TEST_F(PackedStringListTest, AddingFailsWhenAGrowthGetsNoMemory) {
    ASSERT_TRUE(CreatePackedList(list, 1, 4));
    EXPECT_EQ(AddPackedText(list, "COM"), 1u);
    refuseFrom = 1;
    SetPackedMemoryGate(RefuseLargeRequests);
    EXPECT_EQ(AddPackedText(list, "EXE"), 0u);
    EXPECT_EQ(list.Status, 0);
    EXPECT_EQ(list.Count, 1u);
    EXPECT_EQ(PackedText(list, 1).View(), "COM");
}

}  // namespace
}  // namespace gx
