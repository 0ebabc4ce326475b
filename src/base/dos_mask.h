#pragma once
// DOS masks as a directory search applies them to names.

#include <string_view>

namespace gx {

/// True when a DOS mask (wildcards * and ?, base and extension matched apart at
/// their last '.', ASCII case ignored) fits name.
bool MatchesDosMask(std::string_view mask, std::string_view name);

}  // namespace gx
