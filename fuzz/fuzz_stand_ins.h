#pragma once
// The fuzz build's ways out. The program's error exits end the process; in a fuzz
// run they throw FuzzExit instead, so the target sees what the program would have
// done (its exit code and message) and goes on with the next input. The text
// stream only counts what it is given.

#include <cstddef>
#include <string>

namespace gx::fuzz {

/// What an exit of the program carried.
struct FuzzExit {
    int Code = 0;          ///< the exit code the program would have ended with
    std::string Message;   ///< the error message or run-time error line, if any
};

/// How many times each exit was taken since the last ResetExitCounts, and how many
/// bytes went to the text stream.
struct ExitCounts {
    int ExitWithError = 0;
    int EndProgram = 0;
    int RunTimeError = 0;
    std::size_t BytesWritten = 0;
};

/// The counts of the exits taken.
ExitCounts& TakenExits();
/// Sets the counts back to 0.
void ResetExitCounts();

}  // namespace gx::fuzz
