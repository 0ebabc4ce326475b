#include "text/line_reader.h"

#include <cstring>

namespace gx {

LineBytes LineBuffer;

namespace {

// Asks for a whole buffer from the file's current position.
void ReadBlock(TextInput& file) {
    std::uint16_t delivered = 0;
    const std::uint16_t error =
        ActiveDosHost().ReadBlock(file.Handle, file.Buffer, file.BufferSize, delivered);
    file.ReadPosition = 0;
    if (error != 0) {
        file.FillEnd = 0;
        file.ReadFailed = true;
    } else {
        file.FillEnd = delivered;
    }
}

}  // namespace

bool OpenTextInput(TextInput& file, const Text& name) {
    file = TextInput{};
    FileHandle handle = InvalidFileHandle;
    if (ActiveDosHost().OpenFileRead(name, handle) != 0) return false;
    file.Handle = handle;
    file.OpenForInput = true;
    return true;
}

void SetTextBuffer(TextInput& file, unsigned char* buffer, std::uint16_t size) {
    file.Buffer = buffer;
    file.BufferSize = size;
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
    ReadBlock(file);
    if (file.ReadFailed) {
        file.ReadFailed = false;
        return false;
    }
    return true;
}

bool AtTextEnd(TextInput& file) {
    if (file.ReadFailed) return true;
    if (file.ReadPosition == file.FillEnd) {
        ReadBlock(file);
        if (file.ReadFailed || file.FillEnd == 0) return true;
    }
    return file.Buffer[file.ReadPosition] == TextEndByte;
}

bool ReadTextLine(TextInput& file, LineBytes& line) {
    std::uint16_t count = 0;
    file.LineLength = 0;
    if (!file.OpenForInput) return false;
    if (file.ReadPosition >= file.FillEnd && !RefillBuffer(file)) return false;
    for (;;) {
        const unsigned char* unread = file.Buffer + file.ReadPosition;
        const std::uint16_t available = static_cast<std::uint16_t>(file.FillEnd - file.ReadPosition);
        const std::int16_t p = FindBytes(unread, available, &LineEndByte, 1);
        if (p < 0) {
            std::uint16_t n = available;
            if (count + n > LineLimit) n = static_cast<std::uint16_t>(LineLimit - count);
            std::memcpy(line.data() + count, unread, n);
            count = static_cast<std::uint16_t>(count + n);
            if (AtTextEnd(file)) {
                while (count > 0 && line[count - 1] == TextEndByte) --count;
                if (count == 0) return false;
                break;
            }
            if (!RefillBuffer(file)) return false;
            continue;
        }
        std::uint16_t n = static_cast<std::uint16_t>(p);
        if (count + n > LineLimit) n = static_cast<std::uint16_t>(LineLimit - count);
        std::memcpy(line.data() + count, unread, n);
        count = static_cast<std::uint16_t>(count + n);
        file.ReadPosition = static_cast<std::uint16_t>(file.ReadPosition + p + 1);
        if (file.ReadPosition < file.FillEnd) {
            if (file.Buffer[file.ReadPosition] == LineFeedByte) ++file.ReadPosition;
        } else {
            if (!RefillBuffer(file)) return false;
            if (file.ReadPosition < file.FillEnd && file.Buffer[file.ReadPosition] == LineFeedByte)
                ++file.ReadPosition;
        }
        break;
    }
    line[count] = 0;
    file.LineLength = count;
    return true;
}

void CloseTextInput(TextInput& file) {
    if (file.OpenForInput) ActiveDosHost().CloseFile(file.Handle);
    file.OpenForInput = false;
    file.Handle = InvalidFileHandle;
}

std::int16_t FindBytes(const unsigned char* text, std::uint16_t n, const unsigned char* pattern,
                       std::uint16_t m) {
    if (m == 0 || n < m) return -1;
    const std::size_t last = static_cast<std::size_t>(n - m);
    const unsigned char* at = text;
    const unsigned char* end = text + last + 1;
    while (at < end) {
        const void* hit = std::memchr(at, pattern[0], static_cast<std::size_t>(end - at));
        if (hit == nullptr) return -1;
        const unsigned char* h = static_cast<const unsigned char*>(hit);
        if (m == 1 || std::memcmp(h + 1, pattern + 1, m - 1) == 0)
            return static_cast<std::int16_t>(h - text);
        at = h + 1;
    }
    return -1;
}

}  // namespace gx
