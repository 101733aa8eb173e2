// gen VARIANT SIZE OUT [SEED]: writes a synthetic listing of at most SIZE bytes to OUT.
// VARIANT is crlf, lf or joined; SIZE is bytes, or KiB or MiB with a K or M behind it.
// The listing ends at a whole entry; a joined listing has no line end behind its last line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/listing_gen.h"

namespace {

bool ParseVariant(const char* text, bench::Variant* variant) {
  if (std::strcmp(text, "crlf") == 0)
    *variant = bench::Variant::kCrLf;
  else if (std::strcmp(text, "lf") == 0)
    *variant = bench::Variant::kLf;
  else if (std::strcmp(text, "joined") == 0)
    *variant = bench::Variant::kJoined;
  else
    return false;
  return true;
}

bool ParseSize(const char* text, std::uint64_t* size) {
  char* end = nullptr;
  const unsigned long long n = std::strtoull(text, &end, 10);
  if (end == text) return false;
  std::uint64_t unit = 1;
  if (*end == 'K')
    unit = 1024, ++end;
  else if (*end == 'M')
    unit = 1024 * 1024, ++end;
  if (*end != '\0') return false;
  *size = n * unit;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Variant variant;
  std::uint64_t size = 0;
  if ((argc != 4 && argc != 5) || !ParseVariant(argv[1], &variant) || !ParseSize(argv[2], &size)) {
    std::fprintf(stderr, "usage: gen crlf|lf|joined SIZE[K|M] OUT [SEED]\n");
    return 64;
  }
  const std::uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1;
  std::FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::perror(argv[3]);
    return 1;
  }

  bench::ListingGenerator gen(variant, seed);
  constexpr std::size_t kChunk = 1 << 20;
  std::string pending, entry;
  std::uint64_t written = 0;
  bool ok = true;
  for (;;) {
    entry.clear();
    gen.AppendEntry(entry);
    if (written + pending.size() + entry.size() > size) break;
    pending += entry;
    if (pending.size() >= kChunk) {
      ok = ok && std::fwrite(pending.data(), 1, pending.size(), out) == pending.size();
      written += pending.size();
      pending.clear();
    }
  }
  if (variant == bench::Variant::kJoined && !pending.empty()) {
    pending.resize(pending.size() - std::strlen(gen.line_end()));
  }
  ok = ok && std::fwrite(pending.data(), 1, pending.size(), out) == pending.size();
  if (std::fclose(out) != 0 || !ok) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
