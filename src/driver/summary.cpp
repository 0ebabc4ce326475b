// Placeholder summary until the real window lands.
#include "driver/summary.h"

namespace gx {

Text CountPicture(std::int64_t) { return Text(); }
void ShowSummary() {}

}  // namespace gx
