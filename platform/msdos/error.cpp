#include "platform/error.h"

#include "platform/display.h"
#include "platform/msdos/decisions.h"

namespace platform {

// DOS has no errno: its calls give DOS error numbers themselves (platform/msdos/services.h).
int DosErrorFromErrno(int errnum) {
  return errnum;
}

}  // namespace platform

namespace base {

Error Error::LastErrno() {
  return Error::Dos(platform::kGeneralFailure);
}

std::string Error::Reason() const {
  if (ok()) return "no error";
  const std::string_view text = platform::DosErrorText(code_);
  if (!text.empty()) return std::string(text);
  std::string reason = "DOS error ";
  platform::AppendNumber(&reason, static_cast<unsigned>(code_));
  return reason;
}

}  // namespace base
