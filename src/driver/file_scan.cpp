// Placeholder scan: nothing is searched until the real scan lands.
#include "driver/file_scan.h"

namespace gx {

void ScanFile(const Text&) {}
void ShowLineNumber(std::int32_t, bool) {}
Text LineToText(const LineBytes&) { return Text(); }

}  // namespace gx
