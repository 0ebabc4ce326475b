// Placeholder list: empty until the real loader lands.
#include "ignore/ignore_list.h"

namespace gx {

std::uint8_t IgnoreSlots = 0;
Text IgnoreFilePath;

void LoadIgnoreList() {}
void AddIgnoreEntry(const Text&) {}
Text IgnoreEntry(std::uint8_t) { return Text(); }
bool FindOnPath(const Text& name, Text& found) {
    found = name;
    return false;
}
bool IsIgnoredExtension(const Text&) { return false; }

}  // namespace gx
