#include "platform/command_tail.h"

namespace gx {

namespace {

std::string tail;                  // the tail as DOS would hold it, leading blank included
std::vector<TailSpan> parameters;  // the words of tail, separated by bytes 0 to 32

bool IsQuoteChar(char c) { return c == '"' || c == '\''; }

// A word the shell unquoted must be quoted again when the tail would otherwise split it
// or lose it. A word that begins with a quote is the user's own DOS quoting: left alone.
bool NeedsQuotes(std::string_view word) {
    if (word.empty()) return true;
    if (IsQuoteChar(word.front())) return false;
    return word.find_first_of(" \t") != std::string_view::npos;
}

void FindParameterWords() {
    parameters.clear();
    bool between = true;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (static_cast<unsigned char>(tail[i]) <= 32) {
            between = true;
        } else if (between) {
            parameters.push_back(TailSpan{i, 1});
            between = false;
        } else {
            ++parameters.back().Length;
        }
    }
}

}  // namespace

void SetCommandTailFromWords(int argc, const char* const* argv) {
    tail.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string_view word(argv[i]);
        tail += ' ';
        if (NeedsQuotes(word)) {
            // A double quote inside calls for single quotes. A word holding both kinds
            // cannot be written in DOS quoting at all; it ends at its first single quote.
            const char quote = word.find('"') != std::string_view::npos ? '\'' : '"';
            tail += quote;
            tail += word;
            tail += quote;
        } else {
            tail += word;
        }
    }
    FindParameterWords();
}

void SetCommandTail(std::string_view text) {
    tail = std::string(text);
    FindParameterWords();
}

std::string_view CommandTail() { return tail; }

const std::vector<TailSpan>& ParameterWords() { return parameters; }

}  // namespace gx
