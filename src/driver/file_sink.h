#pragma once
// Where the walk hands every file it would search. The walk only finds files, in its
// order; a sink searches them (here, or on reader threads and shown in the walk's
// order) or lists their names, and shows what it finds through the run's presenter.
// Only a sink may wait for a key; the walk stops once Esc was pressed at a pause.

#include <cstdint>
#include <string_view>

#include "base/bounded_string.h"

namespace gx {

/// A file the walk found.
struct FoundFile {
    std::string_view Name;      ///< its DOS name: at most 64, or however long with LongName
    bool LongName = false;      ///< the host's own path (/U), not cut
    std::string_view HostPath;  ///< the path its listing gives it on the host, which a
                                ///< reader thread opens and the report names; empty
                                ///< when the host gave none (then it is opened by name)
    bool StandardInput = false; ///< the run's standard input (/U), named by Name; never
                                ///< for a reader thread, so HostPath is empty
};

/// A found file kept in room of its own, for its turn after the walk has gone on.
struct KeptFile {
    HostPathText Name;
    HostPathText HostPath;  ///< empty: the host gave none, and it is opened by name
    bool LongName = false;
    bool StandardInput = false;

    /// Keeps a copy of file.
    void Keep(const FoundFile& file) {
        Name.Assign(file.Name);
        HostPath.Assign(file.HostPath);
        LongName = file.LongName;
        StandardInput = file.StandardInput;
    }
    /// The file kept, as the walk found it.
    FoundFile AsFound() const {
        return FoundFile{.Name = Name.View(), .LongName = LongName, .HostPath = HostPath.View(),
                         .StandardInput = StandardInput};
    }
};

class FileSink {
public:
    /// The file, to be searched or listed at its turn, after those taken before.
    virtual void Take(const FoundFile& file) = 0;
    /// The directory (its DOS name, ended by a backslash) could not be listed, with the
    /// host's DOS error code: said at its turn, after the files taken before.
    virtual void DirectoryNotRead(std::string_view directory, std::uint16_t code) = 0;
    /// The walk has handed over every file of one directory.
    virtual void DirectoryDone() {}
    /// The walk is over: everything taken is shown (after Esc, what is left is dropped).
    virtual void Finish() {}

protected:
    ~FileSink() = default;
};

}  // namespace gx
