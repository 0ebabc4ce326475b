#include "platform/command_tail.h"

namespace gx {

namespace {

std::string Tail;                      // the tail as DOS would hold it, leading blank included
std::vector<TailSpan> ParameterSpans;  // the words of Tail, separated by bytes 0 to 32

bool IsQuoteChar(char c) { return c == '"' || c == '\''; }

// A word the shell unquoted must be quoted again when the tail would otherwise split it
// or lose it. A word that begins with a quote is the user's own DOS quoting: left alone.
bool NeedsQuotes(std::string_view word) {
    if (word.empty()) return true;
    if (IsQuoteChar(word.front())) return false;
    return word.find_first_of(" \t") != std::string_view::npos;
}

void FindParameterWords() {
    ParameterSpans.clear();
    bool between = true;
    for (std::size_t i = 0; i < Tail.size(); ++i) {
        if (static_cast<unsigned char>(Tail[i]) <= 32) {
            between = true;
        } else if (between) {
            ParameterSpans.push_back(TailSpan{i, 1});
            between = false;
        } else {
            ++ParameterSpans.back().Length;
        }
    }
}

}  // namespace

void SetCommandTailFromWords(int argc, const char* const* argv) {
    Tail.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string_view word(argv[i]);
        Tail += ' ';
        if (NeedsQuotes(word)) {
            // A double quote inside calls for single quotes. A word holding both kinds
            // cannot be written in DOS quoting at all; it ends at its first single quote.
            const char quote = word.find('"') != std::string_view::npos ? '\'' : '"';
            Tail += quote;
            Tail += word;
            Tail += quote;
        } else {
            Tail += word;
        }
    }
    FindParameterWords();
}

void SetCommandTail(std::string_view text) {
    Tail = std::string(text);
    FindParameterWords();
}

std::string_view CommandTail() { return Tail; }

const std::vector<TailSpan>& ParameterWords() { return ParameterSpans; }

}  // namespace gx
