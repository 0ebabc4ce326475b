#pragma once
// The line reader: a read-only file read in whole blocks, into the caller's buffer or
// left where the host holds them, cut into lines at CR. A LF right after the CR
// belongs to the line end; a LF anywhere else is part of the line. Lines hold at most
// 1024 bytes, NUL-ended.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/dos_services.h"
#include "base/bounded_string.h"

namespace gx {

/// The one-byte pattern that ends a line: CR.
inline constexpr unsigned char LineEndByte = 13;
/// Consumed when it directly follows the line end.
inline constexpr unsigned char LineFeedByte = 10;
/// The most bytes stored for one line; the rest of a longer line is passed over.
inline constexpr std::uint16_t LineLimit = 1024;
/// Ctrl-Z ends the text when it is the next unread byte at an end test.
inline constexpr unsigned char TextEndByte = 26;

/// One line of at most LineLimit bytes followed by a NUL.
using LineBytes = std::array<unsigned char, LineLimit + 1>;

/// One buffered read-only text file.
/// Invariant: ReadPosition <= FillEnd <= BufferSize.
struct TextInput {
    FileHandle Handle = InvalidFileHandle;  ///< the host's handle of the open file
    DosFileReader* Reader = nullptr;        ///< who reads and closes it: the host, or a thread's reader
    bool OpenForInput = false;              ///< only an open file can be read
    unsigned char* Buffer = nullptr;        ///< the caller's buffer, not owned
    std::uint16_t BufferSize = 0;           ///< bytes asked for by every block read
    const unsigned char* Block = nullptr;   ///< the block read last: in Buffer or the host's
    std::uint16_t ReadPosition = 0;         ///< index of the next unread byte of Block
    std::uint16_t FillEnd = 0;              ///< number of valid bytes in Block
    bool ReadFailed = false;                ///< a block read reported an error
    std::uint16_t Failure = 0;              ///< the DOS code of a failed open, or of the first failed block read; 0 while none failed
    std::uint16_t LineLength = 0;           ///< bytes stored by the last ReadTextLine
    std::uint32_t BlocksRead = 0;           ///< block reads since the file was opened: tells a new block
};

/// Opens name for reading only; false leaves the file closed.
bool OpenTextInput(TextInput& file, const Text& name);
/// Opens name, however long, for reading only (the host's own paths, /U); false
/// leaves the file closed.
bool OpenTextInputLong(TextInput& file, std::string_view name);
/// Opens the run's standard input to be read as a file (/U); false leaves the file closed.
bool OpenStandardInputText(TextInput& file);
/// Opens the file ready names for reading only through reader, a thread's own (see
/// ThreadFileReader); false leaves the file closed.
bool OpenReadyTextInput(TextInput& file, ThreadFileReader& reader, std::string_view ready);
/// Gives the file the caller's buffer and empties it.
void SetTextBuffer(TextInput& file, unsigned char* buffer, std::uint16_t size);
/// True when the text has ended (also for a file not open); may read a block but
/// consumes nothing.
bool AtTextEnd(TextInput& file);
/// Delivers the next line into line, NUL-ended, and its length into LineLength; false
/// when none was delivered (end of text, read error, file not open).
bool ReadTextLine(TextInput& file, LineBytes& line);
/// Marks a block read of file that failed with the DOS code error: the read has failed,
/// and the file's failure is the first such code.
void NoteReadFailure(TextInput& file, std::uint16_t error);
/// Reads the next block after the buffer is used up; false on a read error.
bool RefillBuffer(TextInput& file);
/// Closes the handle and marks the file closed.
void CloseTextInput(TextInput& file);
/// 0-based offset of the first occurrence of pattern in text, or -1 (also for one that
/// starts beyond offset 32767, which the 16-bit answer cannot hold).
std::int16_t FindBytes(const unsigned char* text, std::uint16_t n, const unsigned char* pattern,
                       std::uint16_t m);

}  // namespace gx
