// The outcome of a platform call, as one value: ok, held (another process
// holds the file's lock, so trying again is worth it) or failed, with the
// system's error number and the file and step it concerns, so a caller can
// report the exact reason instead of reading errno after the fact.
#pragma once

#include <string>
#include <utility>

namespace platform {

// What a call was doing when it stopped.
enum class Step {
  none,
  open,       // opening the file (missing, no permission, not a regular file)
  lock,       // taking its lock
  truncate,   // emptying it
  temporary,  // creating, writing or syncing a replacement's temporary file
  rename,     // renaming the temporary over the file
  in_place,   // rewriting the file in place
  read,       // reading an open file (an error, not the end of the file)
  write,      // writing to an open file
  seek,       // moving an open file's position
  resize,     // cutting or extending an open file to a size
  sync,       // syncing an open file to the disk
  examine,    // reading a file's size, position or time
  remove,     // removing a file
  follow,     // following a name's symbolic links
  owner,      // giving a new file its directory's owner and group
};

class Status {
 public:
  enum class Code { ok, held, failed };

  Status() = default;  // ok
  static Status held(std::string path, int os_error) {
    return Status(Code::held, Step::lock, std::move(path), os_error);
  }
  static Status failed(Step step, std::string path, int os_error) {
    return Status(Code::failed, step, std::move(path), os_error);
  }

  bool ok() const { return code_ == Code::ok; }
  bool held() const { return code_ == Code::held; }
  bool failed() const { return code_ == Code::failed; }
  // Failed because the file (or a directory on its way) is not there
  // (ENOENT; ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND): the answer of an
  // open that tells "missing" from "there but not to be opened".
  bool missing() const;
  Code code() const { return code_; }
  Step step() const { return step_; }
  // errno on POSIX systems, GetLastError() on Windows; 0 when none applies.
  int os_error() const { return os_error_; }
  const std::string& path() const { return path_; }

  // "<path>: cannot open: No such file or directory"; "ok" when ok.
  std::string message() const;

 private:
  Status(Code code, Step step, std::string path, int os_error)
      : code_(code), step_(step), os_error_(os_error), path_(std::move(path)) {}

  Code code_ = Code::ok;
  Step step_ = Step::none;
  int os_error_ = 0;
  std::string path_;
};

// Sets *status (may be null) to `failure` and returns false: the one line
// of a call that reports by bool and, on request, by Status.
inline bool report(Status* status, Status failure) {
  if (status) *status = std::move(failure);
  return false;
}

// The system's own text for an error number of Status::os_error()
// (strerror; FormatMessage on Windows).
std::string os_error_text(int os_error);

}  // namespace platform
