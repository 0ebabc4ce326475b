// Placeholder walk: visits nothing until the real walk lands.
#include "driver/directory_walk.h"

namespace gx {

void WalkDirectory(const Text&) {}

}  // namespace gx
