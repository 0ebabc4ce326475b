// Reading keys: the bytes standard input has, decoded as they come, a lone Esc told
// apart from a sequence by the time since its last byte.
#include "platform/terminal/keyboard.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/screen/ctrl_break.h"
#include "platform/screen/key_decoder.h"
#include "platform/terminal/renderer.h"
#include "platform/terminal/terminal_mode.h"

namespace gx {
namespace {

constexpr int InputFd = 0;

// Keyboard bytes read and not yet decoded.
struct KeyInput {
    std::array<char, 64> Pending{};  // bytes read and not yet decoded
    std::size_t Count = 0;
    bool Ended = false;              // end of input (or an error reading it)
    std::int64_t LastByteMs = 0;
};

KeyInput Input;  // for the whole run

std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The time since the last key byte arrived, as the decoder wants it.
int SinceLastByteMs() {
    if (Input.Ended) return EscapeWaitMs;
    const std::int64_t since = NowMs() - Input.LastByteMs;
    return static_cast<int>(std::min<std::int64_t>(since, 1000000));
}

void DropPending(std::size_t count) {
    std::memmove(Input.Pending.data(), Input.Pending.data() + count, Input.Count - count);
    Input.Count -= count;
}

// What a signal handler left for the key wait to do: end it on Ctrl-Break, or send the
// whole picture while it is up (after a resize, or the terminal taken again after Ctrl-Z).
bool SignalWorkDue() { return CtrlBreakPending() || (ResizePending() && PictureUp()); }

// Waits at most timeoutMs (-1: for ever) until standard input has bytes, as poll() does.
// A signal handled after the last look at its flag and before a plain wait began would
// leave its work undone until the next key: the signals that leave work are held back
// from the look until the wait, which lets them in as it begins. -1 with EINTR when
// a signal came or its work is due.
int WaitForInput(pollfd& p, int timeoutMs) {
    const sigset_t waking = WakingSignals();
    sigset_t outside;
    ::sigprocmask(SIG_BLOCK, &waking, &outside);
    int ready = -1;
    if (SignalWorkDue()) {
        errno = EINTR;
    } else {
        const timespec limit{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
        ready = ::ppoll(&p, 1, timeoutMs < 0 ? nullptr : &limit, &outside);
    }
    const int waitErrno = errno;
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);  // a signal held back is handled here
    errno = waitErrno;
    return ready;
}

// Reads what standard input has into Pending, waiting at most timeoutMs (-1: for ever).
// False when a signal left work to do, before the wait or during it.
bool ReadMoreInput(int timeoutMs) {
    pollfd p{InputFd, POLLIN, 0};
    const int ready = WaitForInput(p, timeoutMs);
    if (ready < 0) {
        if (errno == EINTR) return false;
        Input.Ended = true;
        return true;
    }
    if (ready == 0) return true;
    if ((p.revents & POLLNVAL) != 0) {
        Input.Ended = true;
        return true;
    }
    if (Input.Count == Input.Pending.size()) return true;  // the decoder always takes some first
    const ssize_t n = ::read(InputFd, Input.Pending.data() + Input.Count, Input.Pending.size() - Input.Count);
    if (n > 0) {
        Input.Count += static_cast<std::size_t>(n);
        Input.LastByteMs = NowMs();
    } else if (n == 0) {
        Input.Ended = true;
    } else if (errno == EINTR) {
        return false;
    } else if (errno != EAGAIN) {
        Input.Ended = true;
    }
    return true;
}

std::uint16_t WaitForKey() {
    for (;;) {
        if (CtrlBreakPending()) return 0;
        const DecodedKey key = DecodeKey(std::string_view(Input.Pending.data(), Input.Count), SinceLastByteMs());
        if (key.Consumed > 0) {
            DropPending(key.Consumed);
            return key.Code;
        }
        if (Input.Ended) return KeyEsc;  // nobody at the keyboard: never hang
        const int timeout = Input.Count == 0 ? -1 : std::max(1, EscapeWaitMs - SinceLastByteMs() + 1);
        if (!ReadMoreInput(timeout)) {
            if (CtrlBreakPending()) return 0;
            if (ResizePending()) FlushPicture();
        }
    }
}

}  // namespace

std::uint16_t ReadTerminalKey() {
    if (!TerminalAttached()) return KeyEsc;
    SetKeyAwaited(true);
    FlushPicture();
    std::uint16_t key = 0;
    if (!CtrlBreakPending()) {
        const bool rawForWait = !PictureUp();  // outside windows: raw for this key only
        if (rawForWait) EnterRawMode();
        key = WaitForKey();
        if (rawForWait) LeaveRawMode();
    }
    SetKeyAwaited(false);
    return key;
}

}  // namespace gx
