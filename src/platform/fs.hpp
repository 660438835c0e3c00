#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace platform {

// The separator this platform writes between path elements ('/' or '\\'). On
// Windows both '/' and '\\' are read as separators.
char PathSeparator();
bool IsPathSeparator(char c);

// True for a path that does not depend on the working directory (on Windows: a
// drive letter followed by a separator, or a UNC path).
bool IsAbsolute(const std::string& path);

// `dir`, a separator unless `dir` is empty or already ends in one, then `name`.
// Nothing else is changed: a relative `dir` gives a relative result, and on
// Windows a bare drive ("C:") its drive-relative form ("C:name").
std::string JoinPath(const std::string& dir, const std::string& name);

// Everything before the last element, without trailing separators: "a/b" for
// "a/b/c", "/" for "/c", and "." for a bare name such as "c" (never empty).
std::string DirName(const std::string& path);

// The last element: "c" for "a/b/c"; the path itself when it has no separator.
std::string BaseName(const std::string& path);

// Creates `dir` and any missing parents with permission bits `mode` (ignored on
// Windows). An existing directory is no error; an existing non-directory is.
base::Error MakeDirs(const std::string& dir, int mode = 0755);

// Whether anything (file, directory, ...) exists at `path`. An error only when the
// check itself fails (for example permission denied on a parent directory).
base::Result<bool> Exists(const std::string& path);

// The whole content of the file at `path`. A missing file gives an error whose
// IsNotFound() is true; a directory or an unreadable file another error.
base::Result<std::string> ReadFile(const std::string& path);

// `path` made absolute against the working directory and cleaned of "." and ".."
// elements and repeated separators.
base::Result<std::string> AbsolutePath(const std::string& path);

// Deletes the file at `path`.
base::Error RemoveFile(const std::string& path);

// Renames `from` to `to`, replacing an existing `to` in one step: a reader of `to`
// sees the old or the new file, never neither nor a mix.
base::Error RenameReplace(const std::string& from, const std::string& to);

class OutputFile;

namespace detail {

// Creates the file at `path` for writing, readable and writable by its owner
// alone. Never opens an existing file: then it fails and sets `*exists`.
base::Result<OutputFile> CreateNewFile(const std::string& path, bool* exists);

}  // namespace detail

// A file opened for writing by CreateExclusive. Closes itself when destroyed if
// Close was not called. Move-only.
class OutputFile {
 public:
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  const std::string& path() const { return path_; }

  // Writes all of `data` (partial writes are continued).
  base::Error Write(std::string_view data);
  // Forces the written data to the disk.
  base::Error Sync();
  // Closes the file; closing twice is an error, the file stays closed.
  base::Error Close();

 private:
  friend base::Result<OutputFile> detail::CreateNewFile(const std::string& path, bool* exists);
  OutputFile(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  intptr_t handle_;  // file descriptor or HANDLE; kClosed when closed
};

// Creates a new file in `dir` (the working directory when empty) named after
// `pattern` with its one "*" replaced by a random decimal number ("zefran-*.pdf"),
// or the number appended when there is no "*". The file is created exclusively
// (an existing file is never opened; a name clash draws another number) and
// readable and writable by its owner only (POSIX: mode 0600; Windows: a
// security descriptor granting the current user alone, nothing inherited from
// the directory). The path is JoinPath(dir, name).
base::Result<OutputFile> CreateExclusive(const std::string& dir, const std::string& pattern);

}  // namespace platform
