/*
 * Turns a Status into one line of text for a person to read, joining the path, what went wrong and
 * the system's reason, and leaving out whichever of path and reason is absent.
 */
#include "platform/status.h"

namespace platform {

namespace {

const char* step_text(Step step) {
  switch (step) {
    case Step::open:
      return "cannot open";
    case Step::lock:
      return "cannot lock";
    case Step::truncate:
      return "cannot empty";
    case Step::temporary:
      return "cannot write the temporary file";
    case Step::rename:
      return "cannot rename the temporary file over it";
    case Step::in_place:
      return "cannot rewrite in place";
    case Step::read:
      return "cannot read";
    case Step::write:
      return "cannot write";
    case Step::seek:
      return "cannot seek";
    case Step::resize:
      return "cannot set the size";
    case Step::sync:
      return "cannot sync";
    case Step::examine:
      return "cannot examine";
    case Step::remove:
      return "cannot remove";
    case Step::follow:
      return "cannot follow the link";
    case Step::owner:
      return "cannot give it the directory's owner";
    case Step::none:
      break;
  }
  // Reached for Step::none; a null here would break the string append in message().
  return "failed";
}

}  // namespace

std::string Status::message() const {
  if (ok()) return "ok";
  std::string text = path_.empty() ? std::string() : path_ + ": ";
  // A held status also carries Step::lock, so held() is tested first to keep "cannot lock" for
  // real failures.
  text += held() ? "held by another program" : step_text(step_);
  // Zero means no system error applies, so the text ends after the step.
  if (os_error_ != 0) text += ": " + os_error_text(os_error_);
  return text;
}

}  // namespace platform
