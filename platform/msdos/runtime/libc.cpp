// The few C library pieces the shared code calls on MS-DOS, where there is no C library: the
// formatting of the failure report (snprintf with %d, %u, %X, %x, %s, %c, width and zero
// padding), and the 64-bit shifts the compiler calls for when it optimises for size.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace {

// Appends to [*out, end) what fits, always counting what would have been written.
struct Sink {
  char* out;
  char* end;
  std::size_t count = 0;
  void Put(char ch) {
    if (out + count < end) out[count] = ch;
    ++count;
  }
};

void PutNumber(Sink& sink, std::uint32_t value, unsigned base, bool upper, bool negative, int width,
               char pad) {
  char digits[12];
  int n = 0;
  do {
    const unsigned digit = value % base;
    digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : (upper ? 'A' : 'a') + digit - 10);
    value /= base;
  } while (value != 0);
  if (negative) digits[n++] = '-';
  for (int i = n; i < width; ++i) sink.Put(pad);
  while (n > 0) sink.Put(digits[--n]);
}

}  // namespace

extern "C" {

int vsnprintf(char* out, std::size_t size, const char* format, va_list args) {
  Sink sink{out, out + (size == 0 ? 0 : size - 1)};
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      sink.Put(*p);
      continue;
    }
    ++p;
    const char pad = *p == '0' ? '0' : ' ';
    int width = 0;
    while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    switch (*p) {
      case 'd': {
        const int value = va_arg(args, int);
        PutNumber(sink, value < 0 ? 0u - static_cast<std::uint32_t>(value) : value, 10, false,
                  value < 0, width, pad);
        break;
      }
      case 'u':
        PutNumber(sink, va_arg(args, unsigned), 10, false, false, width, pad);
        break;
      case 'X':
      case 'x':
        PutNumber(sink, va_arg(args, unsigned), 16, *p == 'X', false, width, pad);
        break;
      case 'c':
        sink.Put(static_cast<char>(va_arg(args, int)));
        break;
      case 's':
        for (const char* s = va_arg(args, const char*); *s != '\0'; ++s) sink.Put(*s);
        break;
      case '\0':
        --p;
        break;
      default:
        sink.Put(*p);
    }
  }
  if (size != 0) out[sink.count < size ? sink.count : size - 1] = '\0';
  return static_cast<int>(sink.count);
}

int snprintf(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(out, size, format, args);
  va_end(args);
  return n;
}

// The halves of a 64-bit value, so that the shifts below use 32-bit ones only (a 64-bit shift
// here would call itself).
union Halves {
  std::uint64_t whole;
  struct {
    std::uint32_t low, high;
  } half;
};

std::uint64_t __ashldi3(std::uint64_t value, int shift) {
  Halves v{value};
  if (shift >= 32) {
    v.half.high = v.half.low << (shift - 32);
    v.half.low = 0;
  } else if (shift > 0) {
    v.half.high = (v.half.high << shift) | (v.half.low >> (32 - shift));
    v.half.low <<= shift;
  }
  return v.whole;
}

std::uint64_t __lshrdi3(std::uint64_t value, int shift) {
  Halves v{value};
  if (shift >= 32) {
    v.half.low = v.half.high >> (shift - 32);
    v.half.high = 0;
  } else if (shift > 0) {
    v.half.low = (v.half.low >> shift) | (v.half.high << (32 - shift));
    v.half.high >>= shift;
  }
  return v.whole;
}

}  // extern "C"
