#include "platform/rename.h"

#include "platform/msdos/services.h"

namespace platform {

// 56h never replaces: it fails with "access denied" when `to` exists.
Error RenameNoReplace(const std::string& from, const std::string& to) {
  const std::string old_name = msdos::Asciiz(from);
  const std::string new_name = msdos::Asciiz(to);
  msdos::Regs regs;
  regs.ax = 0x5600;
  regs.dx = msdos::Offset(old_name.data());
  regs.di = msdos::Offset(new_name.data());
  return msdos::CallDos(regs);
}

Error RemoveFile(const std::string& name) {
  const std::string path = msdos::Asciiz(name);
  msdos::Regs regs;
  regs.ax = 0x4100;
  regs.dx = msdos::Offset(path.data());
  return msdos::CallDos(regs);
}

}  // namespace platform
