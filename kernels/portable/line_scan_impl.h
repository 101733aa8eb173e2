// The kernels for a processor the build has no side of its own for: kernels/portable.h.
#pragma once

namespace kernel {

inline const char* FindLineEnd(const char* p, const char* end) {
  return portable::FindLineEnd(p, end);
}

inline const char* FindLineStop(const char* p, const char* end) {
  return portable::FindLineStop(p, end);
}

inline std::size_t CountBlanks(const char* p, const char* end) {
  return portable::CountBlanks(p, end);
}

inline void CopyBytes(char* to, const char* from, std::size_t n) {
  portable::CopyBytes(to, from, n);
}

}  // namespace kernel
