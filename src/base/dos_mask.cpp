// DOS masks: '*' and '?' on the base of a name and on its extension apart, both
// taken at the name's last '.', ASCII case ignored.
#include "base/dos_mask.h"

namespace gx {

namespace {

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// '*' any run of bytes, '?' any one byte, other bytes equal ignoring ASCII case.
bool MatchesWildPart(std::string_view mask, std::string_view name) {
    // A part that is one '*' fits whatever it is matched with: "*.*" looks at no name.
    if (mask == "*") return true;
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = std::string_view::npos;  // just after the last '*' passed
    std::size_t starName = 0;                       // where that '*' run now ends
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starMask = ++m;
            starName = n;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || FoldAscii(static_cast<unsigned char>(mask[m])) ==
                                          FoldAscii(static_cast<unsigned char>(name[n])))) {
            ++m;
            ++n;
        } else if (starMask != std::string_view::npos) {
            m = starMask;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

// Base and extension of a name, split at its last '.' (no '.': empty extension).
void SplitAtLastDot(std::string_view text, std::string_view& base, std::string_view& extension) {
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) {
        base = text;
        extension = std::string_view();
    } else {
        base = text.substr(0, dot);
        extension = text.substr(dot + 1);
    }
}

}  // namespace

bool MatchesDosMask(std::string_view mask, std::string_view name) {
    // Both parts one '*': the mask every walk with /S lists its directories with.
    if (mask == "*.*") return true;
    std::string_view maskBase, maskExtension, nameBase, nameExtension;
    SplitAtLastDot(mask, maskBase, maskExtension);
    SplitAtLastDot(name, nameBase, nameExtension);
    return MatchesWildPart(maskBase, nameBase) && MatchesWildPart(maskExtension, nameExtension);
}

}  // namespace gx
