// Whole-file writes that never leave a half-written file: the content goes to a temporary file beside
// the target, which is renamed over it only when complete. Every writer of the project's files (the
// settings, workbooks, pictures, streams saved to a file) goes through here, so that all of them end with
// the permissions a user expects: those of the file replaced, or for a new file what the umask gives a
// newly created one (0666 less the umask), as a plain create would. On Windows, ReplaceFile keeps the
// replaced file's attributes and access rights the same way.
#pragma once

#include "platform/win/Windows.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace win {

// Writes the content into the temporary file at the path (it exists and is empty); answers false with a
// message when it cannot. It may reopen or recreate the file by name.
using FileProducer = std::function<bool(const std::filesystem::path& temporary, std::string& error)>;

// Produces the target's content through a temporary file and renames it over the target; the temporary
// files that earlier writes to the target left when they were killed are removed first (never those of a
// write still running). A target that is a symbolic link is written where the link points, and the link
// stays; a target that is no regular file, or one the user may not write, is refused. On failure the
// target is as it was, the temporary file is gone and error says why (the reason only; the caller names
// the file). Exceptions of the producer leave the same way, after the temporary file is removed.
[[nodiscard]] WIN_EXPORT bool replaceFile(const std::filesystem::path& target, const FileProducer& produce,
                                          std::string& error);

// Removes the temporary files that writes to the target left when they were killed midway: those whose
// writing process is gone and whose lock no write holds.
WIN_EXPORT void removeLeftoverTemporaries(const std::filesystem::path& target);

// Why the path (links followed) cannot be read or written as a file: "it is a folder" or "it is no regular
// file" (a pipe, a device, a socket); empty for a regular file or none.
[[nodiscard]] WIN_EXPORT std::string notRegularFile(const std::filesystem::path& path);

// The same for content held in memory.
[[nodiscard]] WIN_EXPORT bool writeWholeFile(const std::filesystem::path& target, std::string_view content,
                                             std::string& error);

// A fault switch for tests and the host script: every later write through this routine to a file whose
// name (without its folder) matches the shell pattern fails as a full disk would, after the content was
// produced, until the switch is cleared. The host checks it for its own project-file writes too.
WIN_EXPORT void failWrites(const std::string& fileNamePattern);
// The counted fault: the n-th system call (looking at the target and following its links, creating and
// locking the temporary file, writing, syncing, closing, setting its permissions, renaming) of the writes
// through this routine from now on fails, as the system would fail it: once, or when persistent with
// every call after it, as a disk that stays full would; 0 disarms it. A test arms n = 1, 2, ... until the
// write succeeds, and so fails every step of it in turn.
WIN_EXPORT void failNthOperation(unsigned n, bool persistent = false);
// Counts a system call of a write made outside this routine (a lock around one, say) for the counted
// fault; true, with errno set to the code, when it is the one that fails.
[[nodiscard]] WIN_EXPORT bool countedFault(int code);
// Clears the named faults and the counted one.
WIN_EXPORT void clearWriteFaults();
WIN_EXPORT bool writeFaultArmed(const std::filesystem::path& target);

} // namespace win
