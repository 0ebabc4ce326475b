// BoundedString beyond a length byte: the host's own paths (/U).
#include "base/bounded_string.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

TEST(BoundedString, AHostPathHoldsWhatTheHostAllowsAndCutsBeyondIt) {
    const std::string deep(5000, 'd');
    HostPathText path(deep);
    EXPECT_EQ(path.Length(), HostPathLimit);
    path.Cut(300);
    EXPECT_EQ(path.Length(), 300u);
    path.Append(std::string(100, 'e'));
    EXPECT_EQ(path.Length(), 400u);
    EXPECT_EQ(path.At(301), 'e');
    path.Append(deep);
    EXPECT_EQ(path.Length(), HostPathLimit);
    EXPECT_EQ(path.View().substr(0, 300), deep.substr(0, 300));
    // Into a DOS text it is cut as every text is.
    EXPECT_EQ(Text(path).Length(), 255u);
    EXPECT_EQ(PathText(path).Length(), 64u);
    EXPECT_TRUE(HostPathText(path) == path);
}

}  // namespace
}  // namespace gx
