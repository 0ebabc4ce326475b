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

std::int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

// The time since the last key byte arrived, as the decoder wants it.
int Keyboard::SinceLastByteMs() const {
    if (ended_) return EscapeWaitMs;
    const std::int64_t since = NowMs() - lastByteMs_;
    return static_cast<int>(std::min<std::int64_t>(since, 1000000));
}

void Keyboard::DropPending(std::size_t count) {
    std::memmove(pending_.data(), pending_.data() + count, count_ - count);
    count_ -= count;
}

// What a signal handler left for the key wait to do: end it on Ctrl-Break, or send the
// whole picture while it is up (after a resize, or the terminal taken again after Ctrl-Z).
bool Keyboard::SignalWorkDue() const { return CtrlBreakPending() || (mode_.ResizePending() && mode_.PictureUp()); }

// Waits at most timeoutMs (-1: for ever) until standard input has bytes, as poll() does.
// A signal handled after the last look at its flag and before a plain wait began would
// leave its work undone until the next key: the signals that leave work are held back
// from the look until the wait, which lets them in as it begins. -1 with EINTR when
// a signal came or its work is due; events are poll()'s.
int Keyboard::WaitForInput(int timeoutMs, short& events) const {
    pollfd p{InputFd, POLLIN, 0};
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
    events = p.revents;
    return ready;
}

// Reads what standard input has into pending_, waiting at most timeoutMs (-1: for ever).
// False when a signal left work to do, before the wait or during it.
bool Keyboard::ReadMoreInput(int timeoutMs) {
    short events = 0;
    const int ready = WaitForInput(timeoutMs, events);
    if (ready < 0) {
        if (errno == EINTR) return false;
        ended_ = true;
        return true;
    }
    if (ready == 0) return true;
    if ((events & POLLNVAL) != 0) {
        ended_ = true;
        return true;
    }
    if (count_ == pending_.size()) return true;  // the decoder always takes some first
    const ssize_t n = ::read(InputFd, pending_.data() + count_, pending_.size() - count_);
    if (n > 0) {
        count_ += static_cast<std::size_t>(n);
        lastByteMs_ = NowMs();
    } else if (n == 0) {
        ended_ = true;
    } else if (errno == EINTR) {
        return false;
    } else if (errno != EAGAIN) {
        ended_ = true;
    }
    return true;
}

std::uint16_t Keyboard::WaitForKey(Renderer* picture) {
    for (;;) {
        if (CtrlBreakPending()) return 0;
        const DecodedKey key = DecodeKey(std::string_view(pending_.data(), count_), SinceLastByteMs());
        if (key.Consumed > 0) {
            DropPending(key.Consumed);
            return key.Code;
        }
        if (ended_) return KeyEsc;  // nobody at the keyboard: never hang
        const int timeout = count_ == 0 ? -1 : std::max(1, EscapeWaitMs - SinceLastByteMs() + 1);
        if (!ReadMoreInput(timeout)) {
            if (CtrlBreakPending()) return 0;
            if (mode_.ResizePending() && mode_.PictureUp() && answerResizes_) return KeyResized;
            if (mode_.ResizePending() && picture != nullptr) picture->FlushPicture();
        }
    }
}

std::uint16_t Keyboard::ReadKey(Renderer* picture) {
    if (!mode_.Attached()) return KeyEsc;
    if (CtrlBreakPending()) return 0;
    const bool rawForWait = !mode_.PictureUp();  // outside windows: raw for this key only
    if (rawForWait) mode_.EnterRawMode();
    const std::uint16_t key = WaitForKey(picture);
    if (rawForWait) mode_.LeaveRawMode();
    return key;
}

}  // namespace gx
