#pragma once
// The terminal under the window kit, for the program's ways in and out: the display of
// the run (the terminal's picture, or the batch display), the terminal's mode given
// back on every way out, Ctrl-Break (SIGINT), and standard output written whole. Each
// part has a header and a source file of its own; this one gathers them.

#include "platform/screen/ctrl_break.h"
#include "platform/terminal/display_mode.h"
#include "platform/terminal/host_display.h"
#include "platform/terminal/terminal_output.h"
