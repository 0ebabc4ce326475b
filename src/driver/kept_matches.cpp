#include "driver/kept_matches.h"

namespace gx {

void KeptMatches::Add(std::string_view name, std::string_view path, std::int32_t line, const Text& shown,
                      std::uint8_t markFrom, std::uint8_t markTo) {
    if (Ring.empty()) {
        Ring.resize(KeptMatchLimit);
        Names.resize(KeptMatchLimit);
        Paths.resize(KeptMatchLimit);
    }
    // A name slot is taken again only after KeptMatchLimit newer files, each with a
    // newer match, so no kept match still points at it.
    const std::size_t last = (NextName + KeptMatchLimit - 1) % KeptMatchLimit;
    if (!HasName || Names[last] != name) {
        Names[NextName].assign(name);
        Paths[NextName].assign(path);
        NextName = (NextName + 1) % KeptMatchLimit;
        HasName = true;
    }
    const std::size_t slot = (NextName + KeptMatchLimit - 1) % KeptMatchLimit;
    KeptMatch& kept = Ring[(First + Size) % KeptMatchLimit];
    kept = KeptMatch{slot, line, shown, markFrom, markTo};
    if (Size < KeptMatchLimit) {
        ++Size;
    } else {
        First = (First + 1) % KeptMatchLimit;
        ++Dropped;
    }
}

}  // namespace gx
