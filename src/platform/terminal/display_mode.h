#pragma once
// How GX shows itself on this host, chosen once at start-up from standard output, the
// environment and the terminal's terminfo entry: on a screen or as a plain report
// (batch mode), in colour or with a monochrome display's attributes.

#include "platform/terminal/terminfo.h"

namespace gx {

/// How GX shows itself.
struct DisplayChoice {
    bool Batch = false;       ///< no screen, no key waits, the plain report
    bool Monochrome = false;  ///< the monochrome attributes, no colour sequence
};

/// Batch mode when standard output is not a terminal, TERM is dumb or the terminal
/// cannot address the cursor; monochrome when NO_COLOR is set and not empty or the
/// terminal has fewer than 8 colours.
DisplayChoice ChooseDisplay(bool outputIsTerminal, const char* term, const char* noColor,
                            const TerminalCapabilities& capabilities);

/// Makes the choice for this process (standard output, TERM, NO_COLOR, terminfo);
/// the first call decides, later ones keep it.
void ChooseThisDisplay();

/// True when GX draws no screen and waits for no key.
bool BatchMode();
/// True when attributes are shown as a monochrome display shows them.
bool MonochromeDisplay();

}  // namespace gx
