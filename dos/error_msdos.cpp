#include "dos/error.h"

#include "dos/dos_services.h"

namespace dos {

// DOS has no errno: its calls give DOS error numbers themselves (dos/services_msdos.h).
int DosErrorFromErrno(int errnum) {
  return errnum;
}

Error Error::LastErrno() {
  return Error::Dos(kGeneralFailure);
}

std::string Error::Reason() const {
  if (ok()) return "no error";
  const std::string_view text = DosErrorText(code_);
  if (!text.empty()) return std::string(text);
  return "DOS error " + std::to_string(code_);
}

}  // namespace dos
