// The batch display's messages: the plain stream on standard error.
#include "platform/terminal/batch_display.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/screen/frame_encoder.h"

namespace gx {
namespace {

constexpr int MessageFd = 2;

// Writes text to standard error whole, looping on partial writes and EINTR; a message
// that cannot be written is given up.
void WriteMessages(const std::string& text) {
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(MessageFd, next, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        next += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void BatchDisplay::WritePlainStream(std::string_view bytes) {
    if (!mode_.Attached()) return;
    std::string text;
    for (unsigned char c : bytes) {
        if (heldCr_ && c != '\n') text += PlainStreamBytes('\r');
        heldCr_ = c == '\r';
        if (!heldCr_) text += PlainStreamBytes(c);
    }
    FlushReport();  // what the report holds comes before the message
    WriteMessages(text);
}

}  // namespace gx
