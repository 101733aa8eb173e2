#include "platform/environment.h"

#include "platform/msdos/decisions.h"
#include "platform/msdos/runtime/intr.h"
#include "platform/msdos/runtime/runtime.h"

namespace platform {

namespace {

// The environment block (its segment is at PSP:2Ch), its strings and the program's path
// after them; at most 32 KiB, the most DOS gives one.
std::string EnvironmentBlock() {
  const std::uint16_t segment = msdos::EnvironmentSegment();
  std::string block;
  if (segment == 0) return block;
  constexpr std::uint16_t kMaxBlock = 0x8000;
  std::uint16_t at = 0;
  // The strings, up to the empty one that ends them.
  while (at + 1 < kMaxBlock) {
    const char ch = static_cast<char>(msdos::PeekByte(segment, at++));
    block += ch;
    if (ch == '\0' && (block.size() == 1 || block[block.size() - 2] == '\0')) break;
  }
  // The word count and, when it is not 0, the path that follows.
  for (int i = 0; i < 2 && at < kMaxBlock; ++i) {
    block += static_cast<char>(msdos::PeekByte(segment, at++));
  }
  const std::size_t count_at = block.size() - 2;
  if (block[count_at] != '\0' || block[count_at + 1] != '\0') {
    while (at < kMaxBlock) {
      const char ch = static_cast<char>(msdos::PeekByte(segment, at++));
      block += ch;
      if (ch == '\0') break;
    }
  }
  return block;
}

}  // namespace

std::optional<std::string> FindVariable(std::string_view name) {
  return FindVariableInBlock(EnvironmentBlock(), name);
}

std::string ProgramPath() {
  return ProgramPathInBlock(EnvironmentBlock());
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool DosCommandLine() {
  return true;
}

std::string_view ManualReference() {
  return "README.TXT";
}

}  // namespace platform
