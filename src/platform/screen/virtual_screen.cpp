// The one virtual screen of the run.
#include "platform/screen/virtual_screen.h"

namespace gx {
namespace {

VirtualScreen Screen;  // what GX shows, for the whole run

}  // namespace

VirtualScreen& TheScreen() { return Screen; }

}  // namespace gx
