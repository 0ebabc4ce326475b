// The one POSIX host. Its parts, each with the decisions that lay its share of the DOS
// world onto the host written at its top: posix_dos_paths.cpp (DOS paths to host paths,
// drives, names looked up ignoring case, host errors as DOS codes), posix_dos_search.cpp
// (directory searches and their listings), posix_dos_files.cpp (files and block reads)
// and posix_dos_environment.cpp (environment, PATH, program path, version, clock,
// current drive and directory).

#include "platform/posix/posix_dos.h"

namespace gx {

PosixDosHost& PosixDos() {
    static PosixDosHost host;
    return host;
}

}  // namespace gx
