#include "driver/path_elision.h"

#include <algorithm>

#include "base/shown_text.h"

namespace gx {

namespace {

constexpr std::size_t MarkCells = 1;

// The longest start of text within cells cells that ends just after a backslash;
// when none does, the longest start of any kind.
std::size_t HeadAtBackslash(std::string_view text, std::size_t cells) {
    const std::size_t fitting = FittingHeadLength(text, cells);
    const std::size_t slash = text.substr(0, fitting).rfind('\\');
    return slash == std::string_view::npos ? fitting : slash + 1;
}

}  // namespace

PathElision ElidePath(std::string_view path, std::size_t cells) {
    if (ShownWidth(path) <= cells) return PathElision{false, 0, path.size(), path.size()};
    const std::size_t room = cells > MarkCells ? cells - MarkCells : 0;
    const std::size_t slash = path.rfind('\\');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash;
    const std::string_view tail = path.substr(nameStart);
    const std::size_t tailCells = ShownWidth(tail);
    if (tailCells <= room) {
        const std::string_view before = path.substr(0, nameStart);
        return PathElision{true, 0, HeadAtBackslash(before, room - tailCells), nameStart};
    }
    // The name alone is too long: its end (its extension) and as much of its start as
    // fits, the directories left out.
    const std::string_view name = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
    const std::size_t nameOffset = path.size() - name.size();
    const std::size_t endStart = FittingTailStart(name, room / 2);
    const std::size_t endCells = ShownWidth(name.substr(endStart));
    // Characters of no width may let the start reach into the end: it stops there.
    const std::size_t startLength = std::min(FittingHeadLength(name, room - endCells), endStart);
    return PathElision{true, nameOffset, nameOffset + startLength, nameOffset + endStart};
}

}  // namespace gx
