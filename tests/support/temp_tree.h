#pragma once
// A temporary directory tree on the real filesystem, made fresh and removed with the
// object, and scoped changes of the working directory and of environment variables,
// so that a test that fails half-way leaves none of them behind.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace gx::testing {

class TempTree {
public:
    /// A new directory /tmp/gxXXXXXX (short, so full DOS names stay within 64),
    /// readable by others; throws when none can be made.
    TempTree();
    /// Removes the tree and everything in it, links not followed.
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    /// The host path of relative ('/' between names) inside the tree; the root for "".
    std::string Path(std::string_view relative = "") const;
    /// The DOS form the program shows for relative: C: and the host path with
    /// backslashes.
    std::string DosPath(std::string_view relative) const;

    // Each of these makes the directories above the entry and throws when it fails.
    /// Writes bytes to the file relative, then gives it mode.
    void Write(std::string_view relative, std::string_view bytes, mode_t mode = 0644) const;
    void MakeDir(std::string_view relative) const;
    void MakeFifo(std::string_view relative) const;
    /// A listening place of a local socket (bound, not listening).
    void MakeSocket(std::string_view relative) const;
    void MakeLink(std::string_view target, std::string_view relative) const;

private:
    std::string root_;
};

/// Makes directory the working directory for one scope and goes back after.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::string& directory);
    ~ScopedWorkingDirectory();
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::string previous_;
};

/// Sets an environment variable for one scope and puts its old value (or its absence)
/// back after.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const std::string& name, const std::string& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

}  // namespace gx::testing
