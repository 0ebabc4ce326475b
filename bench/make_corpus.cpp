// Writes a seeded benchmark corpus of CR LF text that looks like prose and code, with a
// chosen match string planted in a chosen number of lines, and a manifest of what a
// correct search must count. Standard library only, so it builds anywhere:
//   g++ -O2 -std=c++20 bench/make_corpus.cpp -o make_corpus
//   make_corpus big  DIR [--seed N] [--match TEXT] [--plant N] [--mb N] [--files N]
//   make_corpus tree DIR [--seed N] [--match TEXT] [--plant N] [--mb N] [--files N] [--dirs N]
//   make_corpus dense DIR [--seed N] [--match TEXT] [--mb N]
// dense is one file, DIR/dense.txt, of 20 MB unless --mb says otherwise, with the match
// string in every line (--plant is not used).
// The manifest (DIR.manifest, beside the corpus) holds key=value lines: files, bytes, lines,
// matching_lines_nocase, matching_lines_case, match.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Vocabulary[] = {
    "the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with", "be",
    "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which", "but",
    "have", "an", "had", "they", "you", "were", "their", "one", "all", "we", "can", "her",
    "has", "there", "been", "if", "more", "when", "will", "would", "who", "so", "no",
    "int", "return", "void", "struct", "const", "static", "unsigned", "char", "while",
    "begin", "end", "procedure", "function", "var", "record", "string", "integer", "byte",
    "buffer", "line", "file", "search", "window", "screen", "table", "count", "index",
    "result", "value", "length", "offset", "pointer", "memory", "handle", "error", "status",
    "{", "}", "(", ")", ";", "=", "==", "+=", "->", "::", "/*", "*/", "//", "0", "1", "42",
    "255", "1024", "8192", "DOS", "BIOS", "printf", "WriteLn", "ReadLn",
};

struct Totals {
    std::uint64_t files = 0, bytes = 0, lines = 0, nocase = 0, exact = 0;
};

struct Options {
    std::string kind, dir, match = "qzxvorthwenduple";
    std::uint64_t seed = 1, plant = 20, megabytes = 0, files = 0, dirs = 0;
};

std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

class Writer {
public:
    Writer(const Options& options) : options_(options), rng_(options.seed) {}

    // One line of 0 to 120 characters of words in mixed case, without its line end.
    std::string MakeLine() {
        std::uniform_int_distribution<int> lengthPick(0, 120);
        const std::size_t target = static_cast<std::size_t>(lengthPick(rng_));
        std::string line;
        std::uniform_int_distribution<std::size_t> wordPick(0, std::size(Vocabulary) - 1);
        std::uniform_int_distribution<int> casePick(0, 9);
        if (rng_() % 3 == 0) line.append(static_cast<std::size_t>(rng_() % 4) * 2, ' ');
        while (line.size() < target) {
            std::string word(Vocabulary[wordPick(rng_)]);
            const int style = casePick(rng_);
            if (style == 0) {
                for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            } else if (style <= 2) {
                word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
            }
            if (!line.empty() && line.back() != ' ') line += ' ';
            line += word;
        }
        if (line.size() > target) line.resize(target);
        return line;
    }

    // The match string, exactly as given or in a random mixed case.
    std::string PlantedForm(bool exact) {
        std::string form = options_.match;
        if (exact) return form;
        bool changed = false;
        for (char& c : form) {
            if (std::isalpha(static_cast<unsigned char>(c)) && rng_() % 2 == 0) {
                c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
                changed = true;
            }
        }
        if (!changed) {
            for (char& c : form)
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
                    break;
                }
        }
        return form;
    }

    // Writes one file of about size bytes; plants are line numbers (0-based) to plant in.
    void WriteFile(const fs::path& path, std::uint64_t size, std::vector<std::uint64_t> plants) {
        std::sort(plants.begin(), plants.end());
        std::string content;
        content.reserve(static_cast<std::size_t>(size + 256));
        std::uint64_t lineNumber = 0;
        std::size_t next = 0;
        const std::string lowerMatch = Lower(options_.match);
        while (content.size() < size || next < plants.size()) {
            std::string line = MakeLine();
            if (plantEvery_ || (next < plants.size() && plants[next] <= lineNumber)) {
                const bool exact = (plantCount_++ % 2) == 0;
                const std::string form = PlantedForm(exact);
                const std::size_t at = line.empty() ? 0 : static_cast<std::size_t>(rng_() % (line.size() + 1));
                line.insert(at, form);
                while (next < plants.size() && plants[next] <= lineNumber) ++next;
            }
            // Count what a correct search finds, whatever the generator did by chance.
            if (Lower(line).find(lowerMatch) != std::string::npos) ++totals_.nocase;
            if (line.find(options_.match) != std::string::npos) ++totals_.exact;
            content += line;
            content += "\r\n";
            ++lineNumber;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        totals_.files += 1;
        totals_.bytes += content.size();
        totals_.lines += lineNumber;
    }

    // Plants the match string in every line of the files written from now on.
    void PlantEveryLine() { plantEvery_ = true; }

    std::mt19937_64& Rng() { return rng_; }
    const Totals& Result() const { return totals_; }

private:
    const Options& options_;
    std::mt19937_64 rng_;
    Totals totals_;
    std::uint64_t plantCount_ = 0;
    bool plantEvery_ = false;  // every line gets the match string (dense)
};

// Chooses which files get how many planted lines: plant lines spread over the files.
std::vector<std::vector<std::uint64_t>> SpreadPlants(std::mt19937_64& rng, std::uint64_t files,
                                                     std::uint64_t plant, std::uint64_t linesPerFile) {
    std::vector<std::vector<std::uint64_t>> result(files);
    for (std::uint64_t i = 0; i < plant; ++i) {
        const std::uint64_t file = rng() % files;
        result[file].push_back(linesPerFile == 0 ? 0 : rng() % linesPerFile);
    }
    return result;
}

void MakeBig(const Options& o, Writer& w) {
    const std::uint64_t files = o.files ? o.files : 40;
    const std::uint64_t total = (o.megabytes ? o.megabytes : 400) * 1000 * 1000;
    const std::uint64_t perFile = total / files;
    auto plants = SpreadPlants(w.Rng(), files, o.plant, perFile / 62);
    for (std::uint64_t i = 0; i < files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "big%03llu.txt", static_cast<unsigned long long>(i));
        w.WriteFile(fs::path(o.dir) / name, perFile, plants[i]);
    }
}

void MakeTree(const Options& o, Writer& w) {
    const std::uint64_t files = o.files ? o.files : 20000;
    const std::uint64_t dirs = o.dirs ? o.dirs : 2000;
    const std::uint64_t total = (o.megabytes ? o.megabytes : 100) * 1000 * 1000;
    // Directories: each new one hangs below a random earlier one of depth below 6.
    std::vector<fs::path> paths{fs::path(o.dir)};
    std::vector<int> depth{0};
    std::vector<int> children{0};
    while (paths.size() < dirs + 1) {
        const std::size_t parent = static_cast<std::size_t>(w.Rng()() % paths.size());
        if (depth[parent] >= 6) continue;
        char name[16];
        std::snprintf(name, sizeof name, "d%02d", children[parent]++);
        paths.push_back(paths[parent] / name);
        depth.push_back(depth[parent] + 1);
        children.push_back(0);
        fs::create_directories(paths.back());
    }
    const std::uint64_t perFile = total / files;
    auto plants = SpreadPlants(w.Rng(), files, o.plant, perFile / 62);
    std::vector<int> fileCount(paths.size(), 0);
    const char* extensions[] = {"txt", "c", "h", "pas", "md"};
    for (std::uint64_t i = 0; i < files; ++i) {
        const std::size_t d = static_cast<std::size_t>(w.Rng()() % paths.size());
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.%s", fileCount[d]++, extensions[w.Rng()() % 5]);
        // File sizes vary from a tenth to twice the mean.
        const std::uint64_t size = perFile / 10 + w.Rng()() % (perFile * 19 / 10 + 1);
        w.WriteFile(paths[d] / name, size, plants[i]);
    }
}

// One file where every line holds the match, half of them in its exact case.
void MakeDense(const Options& o, Writer& w) {
    w.PlantEveryLine();
    w.WriteFile(fs::path(o.dir) / "dense.txt", (o.megabytes ? o.megabytes : 20) * 1000 * 1000, {});
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_corpus big|tree|dense DIR [--seed N] [--match TEXT] [--plant N] [--mb N] [--files N] [--dirs N]\n");
        return 2;
    }
    o.kind = argv[1];
    o.dir = argv[2];
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string_view key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--seed") o.seed = std::strtoull(value, nullptr, 10);
        else if (key == "--match") o.match = value;
        else if (key == "--plant") o.plant = std::strtoull(value, nullptr, 10);
        else if (key == "--mb") o.megabytes = std::strtoull(value, nullptr, 10);
        else if (key == "--files") o.files = std::strtoull(value, nullptr, 10);
        else if (key == "--dirs") o.dirs = std::strtoull(value, nullptr, 10);
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    fs::create_directories(o.dir);
    Writer w(o);
    if (o.kind == "big") MakeBig(o, w);
    else if (o.kind == "tree") MakeTree(o, w);
    else if (o.kind == "dense") MakeDense(o, w);
    else {
        std::fprintf(stderr, "kind must be big, tree or dense\n");
        return 2;
    }
    const Totals& t = w.Result();
    // Beside the corpus, not in it, so that no search finds the match string there.
    std::ofstream manifest(o.dir + ".manifest");
    manifest << "kind=" << o.kind << "\nseed=" << o.seed << "\nmatch=" << o.match
             << "\nfiles=" << t.files << "\nbytes=" << t.bytes << "\nlines=" << t.lines
             << "\nmatching_lines_nocase=" << t.nocase << "\nmatching_lines_case=" << t.exact << "\n";
    std::printf("%s: %llu files, %llu bytes, %llu lines, %llu/%llu matching lines\n", o.dir.c_str(),
                static_cast<unsigned long long>(t.files), static_cast<unsigned long long>(t.bytes),
                static_cast<unsigned long long>(t.lines), static_cast<unsigned long long>(t.nocase),
                static_cast<unsigned long long>(t.exact));
    return 0;
}
