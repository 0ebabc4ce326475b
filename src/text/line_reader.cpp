#include "text/line_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace gx {

void NoteReadFailure(TextInput& file, std::uint16_t error) {
    file.ReadFailed = true;
    if (file.Failure == 0) file.Failure = error;
}

namespace {

// Asks the host for a whole buffer from the file's current position; the host may leave
// the block where it holds it, which saves copying it. On an error the block is empty
// and ReadFailed is set. A host that claims more bytes than were asked for is held to
// the buffer's size, so the invariant ReadPosition <= FillEnd <= BufferSize holds
// whatever it answers.
bool ReadBlock(TextInput& file) {
    std::uint16_t delivered = 0;
    const unsigned char* block = file.Buffer;
    const std::uint16_t error =
        file.Reader->ReadBlockInPlace(file.Handle, file.Buffer, file.BufferSize, block, delivered);
    file.ReadPosition = 0;
    ++file.BlocksRead;
    file.Block = error == 0 && block != nullptr ? block : file.Buffer;
    if (error != 0) {
        file.FillEnd = 0;
        NoteReadFailure(file, error);
        return false;
    }
    file.FillEnd = std::min(delivered, file.BufferSize);
    return true;
}

// Ends a delivered line: its NUL and its length.
bool DeliverLine(TextInput& file, LineBytes& line, std::size_t count) {
    line[count] = 0;
    file.LineLength = static_cast<std::uint16_t>(count);
    return true;
}

}  // namespace

namespace {

// The file open as handle, read and closed through reader, or left closed on an error.
bool StartInput(TextInput& file, DosFileReader& reader, std::uint16_t error, FileHandle handle) {
    file = TextInput{};
    file.Failure = error;
    if (error != 0) return false;
    file.Handle = handle;
    file.Reader = &reader;
    file.OpenForInput = true;
    return true;
}

}  // namespace

bool OpenTextInput(TextInput& file, const Text& name) {
    FileHandle handle = InvalidFileHandle;
    DosFiles& host = ActiveDosFiles();
    const std::uint16_t error = host.OpenFileRead(name, handle);
    return StartInput(file, host, error, handle);
}

bool OpenTextInputLong(TextInput& file, std::string_view name) {
    FileHandle handle = InvalidFileHandle;
    DosFiles& host = ActiveDosFiles();
    const std::uint16_t error = host.OpenFileReadLong(name, handle);
    return StartInput(file, host, error, handle);
}

bool OpenStandardInputText(TextInput& file) {
    FileHandle handle = InvalidFileHandle;
    DosFiles& host = ActiveDosFiles();
    const std::uint16_t error = host.OpenStandardInput(handle);
    return StartInput(file, host, error, handle);
}

bool OpenReadyTextInput(TextInput& file, ThreadFileReader& reader, std::string_view ready) {
    FileHandle handle = InvalidFileHandle;
    const std::uint16_t error = reader.OpenReadyFile(ready, handle);
    return StartInput(file, reader, error, handle);
}

void SetTextBuffer(TextInput& file, unsigned char* buffer, std::uint16_t size) {
    file.Buffer = buffer;
    file.BufferSize = size;
    file.Block = buffer;
    file.ReadPosition = 0;
    file.FillEnd = 0;
}

bool RefillBuffer(TextInput& file) {
    file.FillEnd = 0;
    file.ReadPosition = 0;
    if (file.ReadFailed) {
        file.ReadFailed = false;
        return false;
    }
    if (!ReadBlock(file)) {
        file.ReadFailed = false;
        return false;
    }
    return true;
}

bool AtTextEnd(TextInput& file) {
    if (!file.OpenForInput || file.ReadFailed) return true;
    if (file.ReadPosition == file.FillEnd) {
        if (!ReadBlock(file) || file.FillEnd == 0) return true;
    }
    return file.Block[file.ReadPosition] == TextEndByte;
}

// The line is gathered from as many blocks as it spans. Only its first LineLimit bytes
// are stored; the rest, up to its CR, is read and passed over. A Ctrl-Z inside a line is
// an ordinary byte wherever the block seams fall: the text ends at a Ctrl-Z only through
// the caller's end test before a line, or at the end of the data.
bool ReadTextLine(TextInput& file, LineBytes& line) {
    file.LineLength = 0;
    if (!file.OpenForInput) return false;
    if (file.ReadPosition >= file.FillEnd && !RefillBuffer(file)) return false;
    std::size_t count = 0;
    for (;;) {
        const unsigned char* unread = file.Block + file.ReadPosition;
        const std::size_t available = static_cast<std::size_t>(file.FillEnd - file.ReadPosition);
        if (available == 0) {
            // The last block read delivered nothing: the data has ended inside a line
            // that has no CR. Ctrl-Z bytes that pad the end of a file are not part of it.
            while (count > 0 && line[count - 1] == TextEndByte) --count;
            if (count == 0) return false;
            return DeliverLine(file, line, count);
        }
        const void* lineEnd = std::memchr(unread, LineEndByte, available);
        const std::size_t span = lineEnd == nullptr
                                     ? available
                                     : static_cast<std::size_t>(
                                           static_cast<const unsigned char*>(lineEnd) - unread);
        const std::size_t stored = std::min(span, LineLimit - count);
        std::memcpy(line.data() + count, unread, stored);
        count += stored;
        if (lineEnd == nullptr) {
            // A read error in the middle of a line drops what was gathered of it.
            if (!RefillBuffer(file)) return false;
            continue;
        }
        file.ReadPosition = static_cast<std::uint16_t>(file.ReadPosition + span + 1);
        if (file.ReadPosition < file.FillEnd) {
            if (file.Block[file.ReadPosition] == LineFeedByte) ++file.ReadPosition;
        } else if (ReadBlock(file)) {
            // The CR was the last byte of its block: its LF may open the next one.
            if (file.FillEnd > 0 && file.Block[0] == LineFeedByte) file.ReadPosition = 1;
        }
        // A failed read after the CR leaves ReadFailed set: the line is whole and is
        // delivered, and the caller's next end test ends the text.
        return DeliverLine(file, line, count);
    }
}

void CloseTextInput(TextInput& file) {
    if (file.OpenForInput) file.Reader->CloseFile(file.Handle);
    file.OpenForInput = false;
    file.Handle = InvalidFileHandle;
}

std::int16_t FindBytes(const unsigned char* text, std::uint16_t n, const unsigned char* pattern,
                       std::uint16_t m) {
    if (m == 0 || n < m) return -1;
    const unsigned char* at = text;
    const unsigned char* const end = text + (n - m) + 1;  // one past the last possible start
    while (at < end) {
        const void* hit = std::memchr(at, pattern[0], static_cast<std::size_t>(end - at));
        if (hit == nullptr) return -1;
        const unsigned char* h = static_cast<const unsigned char*>(hit);
        if (m == 1 || std::memcmp(h + 1, pattern + 1, m - 1u) == 0) {
            const std::ptrdiff_t offset = h - text;
            // The answer is 16-bit signed; an occurrence that starts further in cannot
            // be told, so it counts as none rather than as a wrong offset.
            return offset <= INT16_MAX ? static_cast<std::int16_t>(offset) : std::int16_t{-1};
        }
        at = h + 1;
    }
    return -1;
}

}  // namespace gx
