#include "rules/listing_kind.h"

#include <cstdint>

namespace bbsjoin {

namespace {

// A bounds-checked view of the head; every read past its end gives -1, which no test accepts.
// The table below checks each format's magic and the fewest bytes its test reads before the
// test runs, so a test reads those bytes unchecked (Byte, Le16, Le32): in 16-bit code every
// bounds check costs as much as the read.
class Head {
 public:
  explicit Head(std::string_view bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  int At(std::size_t i) const { return i < bytes_.size() ? Byte(i) : -1; }
  bool Has(std::size_t n) const { return bytes_.size() >= n; }
  bool Is(std::size_t at, std::string_view text) const {
    return at <= bytes_.size() && bytes_.substr(at, text.size()) == text;
  }
  unsigned Byte(std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  std::uint32_t Le16(std::size_t i) const { return Byte(i) | Byte(i + 1) << 8; }
  std::uint32_t Be16(std::size_t i) const { return Byte(i) << 8 | Byte(i + 1); }
  std::uint32_t Le32(std::size_t i) const { return Le16(i) | Le16(i + 2) << 16; }
  std::string_view Bytes(std::size_t at, std::size_t n) const { return bytes_.substr(at, n); }

 private:
  std::string_view bytes_;
};

std::uint32_t Crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

bool IsDigit(int c) {
  return c >= '0' && c <= '9';
}

// Each test below runs only on a head that bears its format's magic and holds the bytes its
// table row names; the comment says what the magic is.

// "PK\3\4", a local file header of 30 bytes: a version needed of at most 6.3, a known
// compression method and a name. Spanned archives put "PK\7\8" or "PK00" before it.
bool ZipLocal(const Head& h) {
  const std::size_t at = h.Byte(2) == 3 ? 0 : 4;
  const std::uint32_t method = h.Le16(at + 8);
  const bool known_method = method <= 19 || (method >= 93 && method <= 99);
  return h.Byte(at + 4) <= 63 && h.Byte(at + 5) <= 30 && known_method && h.Le16(at + 26) >= 1;
}

// 0x60 0xEA, the main header: a basic header of at most 2600 bytes whose file type is 2, and
// its CRC-32 behind it when the head holds it.
bool Arj(const Head& h) {
  const std::uint32_t size = h.Le16(2);
  if (size < 20 || size > 2600 || h.Byte(4) > size || h.Byte(4) < 20) return false;
  if (h.Byte(10) != 2) return false;
  if (!h.Has(4 + size + 4)) return true;
  return Crc32(h.Bytes(4, size)) == h.Le32(4 + size);
}

// A method such as "-lh5-" at offset 2 and a header level of 0 to 2 at offset 20; levels 0
// and 1 carry a checksum of the header, level 2 a header size that needs a control byte.
bool Lha(const Head& h) {
  // The methods known: their three letters and the closing "-", as Le32 reads them.
  static constexpr std::uint32_t kMethods[] = {
      0x2D30686C, 0x2D31686C, 0x2D32686C, 0x2D33686C, 0x2D34686C,  // lh0 to lh4
      0x2D35686C, 0x2D36686C, 0x2D37686C, 0x2D64686C,              // lh5 to lh7, lhd
      0x2D737A6C, 0x2D347A6C, 0x2D357A6C,                          // lzs, lz4, lz5
      0x2D306D70, 0x2D316D70, 0x2D326D70,                          // pm0 to pm2
  };
  const std::uint32_t method = h.Le32(3);
  bool known = false;
  for (const std::uint32_t m : kMethods) known |= m == method;
  if (!known) return false;
  const unsigned level = h.Byte(20);
  if (level == 2) return h.Le16(0) >= 26 && h.Le16(0) < 4096;
  if (level > 1) return false;
  const std::size_t size = h.Byte(0);
  if (size < 20 || !h.Has(2 + size)) return false;
  unsigned sum = 0;
  for (unsigned char c : h.Bytes(2, size)) sum += c;
  return (sum & 0xFF) == h.Byte(1);
}

// "ZOO ", a text banner, then the tag 0xFDC4A7DC and the data start stored once plain, once
// negated.
bool Zoo(const Head& h) {
  if (h.Le32(20) != 0xFDC4A7DCu) return false;
  const std::uint32_t start = h.Le32(24);
  return start >= 34 && h.Le32(28) == static_cast<std::uint32_t>(0u - start);
}

// Ctrl-Z, a method of 1 to 11 and a member name of 1 to 12 printable bytes ended by a NUL.
bool Arc(const Head& h) {
  if (h.Byte(1) < 1 || h.Byte(1) > 11) return false;
  std::size_t i = 2;
  while (i < 15 && h.Byte(i) > 0x20 && h.Byte(i) < 0x7F) ++i;
  return i > 2 && i < 15 && h.Byte(i) == 0;
}

// The gzip magic and deflate; no reserved flag bit.
bool Gzip(const Head& h) {
  return (h.Byte(3) & 0xE0) == 0;
}

// "BZh1" to "BZh9", then a block's magic and a start pointer below 2^20, or the empty stream's
// end magic.
bool Bzip2(const Head& h) {
  if (h.Byte(3) < '1' || h.Byte(3) > '9') return false;
  if (h.Is(4, "\x17\x72\x45\x38\x50\x90")) return true;
  return h.Is(4, "\x31\x41\x59\x26\x53\x59") && h.Has(15) && (h.Byte(14) & 0x7F) <= 6;
}

// The stream header's magic, flags naming a known check, and the flags' CRC-32.
bool Xz(const Head& h) {
  const unsigned check = h.Byte(7);
  if (h.Byte(6) != 0 || (check != 0 && check != 1 && check != 4 && check != 10)) return false;
  return Crc32(h.Bytes(6, 2)) == h.Le32(8);
}

// "MZ" and a consistent header: the last page's byte count below 512 (a control byte, so
// "MZTOOLS.ZIP" never passes), at least one page, a header of at least two paragraphs that fits
// in the pages.
bool MzExecutable(const Head& h) {
  const std::uint32_t last_page = h.Le16(2), pages = h.Le16(4), header = h.Le16(8);
  return last_page < 512 && pages >= 1 && header >= 2 && header * 16 <= pages * 512;
}

bool PeExecutable(const Head& h) {
  const std::uint32_t at = h.Le32(0x3C);
  return MzExecutable(h) && at >= 0x40 && h.Is(at, std::string_view("PE\0\0", 4));
}

// "GIF87a" or "GIF89a", its colour table, then the first block: an image with a sane LZW code
// size, or an extension of a known label whose sub-blocks are well formed.
bool Gif(const Head& h) {
  const int flags = h.At(10);
  if (flags < 0) return false;
  std::size_t at = 13 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0u);
  if (h.At(at) == 0x2C) {
    const int local = h.At(at + 9);
    if (local < 0) return false;
    at += 10 + ((local & 0x80) ? 3u << ((local & 7) + 1) : 0u);
    return h.At(at) >= 2 && h.At(at) <= 12;
  }
  if (h.At(at) != 0x21) return false;
  const int label = h.At(at + 1), first = h.At(at + 2);
  if (label == 0xF9) return first == 4;
  if (label == 0xFF) return first == 11;
  if (label == 0x01) return first == 12;
  if (label != 0xFE) return false;
  // A comment: its sub-blocks must end, within the head, right before the next block.
  at += 2;
  while (h.At(at) > 0) at += 1 + static_cast<std::size_t>(h.At(at));
  return h.At(at) == 0 && (h.At(at + 1) == 0x21 || h.At(at + 1) == 0x2C);
}

// Start of image, then a marker segment of a known kind whose length leads to the next marker.
bool Jpeg(const Head& h) {
  const unsigned m = h.Byte(3);
  const bool known = (m >= 0xC0 && m <= 0xCF && m != 0xC8) || m == 0xDB || m == 0xDD ||
                     (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
  const std::uint32_t length = h.Be16(4);
  if (!known || length < 2) return false;
  const std::size_t next = 4 + length;
  return next >= h.size() || h.Byte(next) == 0xFF;
}

// "%PDF-", then "d.d" on a line of its own, and on the next line either the binary comment
// ("%" and four bytes of 128 or more) or the first object ("1 0 obj"): one line of text never
// passes.
bool Pdf(const Head& h) {
  if (!IsDigit(h.At(5)) || h.At(6) != '.' || !IsDigit(h.At(7))) return false;
  std::size_t at = 8;
  if (h.At(at) != '\r' && h.At(at) != '\n') return false;
  while (h.At(at) == '\r' || h.At(at) == '\n') ++at;
  if (h.At(at) == '%') {
    for (std::size_t i = 1; i <= 4; ++i) {
      if (h.At(at + i) < 0x80) return false;
    }
    return true;
  }
  for (int number = 0; number < 2; ++number) {
    if (!IsDigit(h.At(at))) return false;
    while (IsDigit(h.At(at))) ++at;
    if (h.At(at++) != ' ') return false;
  }
  return h.Is(at, "obj");
}

// "MSCF", four zero bytes, and format version 1.3.
bool Cab(const Head& h) {
  return h.Byte(24) == 3 && h.Byte(25) == 1;
}

// A 512-byte header whose checksum field matches its bytes, with "ustar" or an octal mode.
bool Tar(const Head& h) {
  auto octal = [&](std::size_t i) { return h.Byte(i) - '0' < 8u; };
  if (h.Byte(0) == 0) return false;
  std::uint32_t stored = 0;
  std::size_t i = 148;
  while (i < 156 && h.Byte(i) == ' ') ++i;
  const std::size_t digits = i;
  for (; i < 156 && octal(i); ++i) stored = stored * 8 + (h.Byte(i) - '0');
  if (i == digits || (i < 156 && h.Byte(i) != 0 && h.Byte(i) != ' ')) return false;
  // The checksum field counts as eight blanks.
  std::uint32_t sum = 8 * ' ';
  for (std::size_t k = 0; k < 512; ++k) sum += k - 148 < 8 ? 0 : h.Byte(k);
  if (sum != stored) return false;
  if (h.Is(257, "ustar")) return true;
  for (std::size_t k = 100; k < 106; ++k) {
    if (h.Byte(k) != ' ' && !octal(k)) return false;
  }
  return true;
}

// "**ACE**" at offset 7 of a main header (type 0) of a sane size.
bool Ace(const Head& h) {
  return h.Byte(4) == 0 && h.Le16(2) >= 20 && h.Le16(2) < 1024;
}

// No signature, but plainly not text: at least one byte in 16 of the head, and at least 16 in
// all, is a control byte that text never holds. NUL (padding), tab, the line ends, vertical
// tab, form feed, Ctrl-Z (an end mark) and Esc (colour codes) never count, nor does any byte
// of 0x7F or above (every code page's letters), so no listing in any code page is taken for it.
bool BinaryData(const Head& h) {
  std::size_t control = 0;
  for (std::size_t i = 0; i < h.size(); ++i) {
    // One bit per byte below 0x20: 0x01 to 0x08, 0x0E to 0x19, 0x1C to 0x1F.
    constexpr std::uint32_t kNoText = 0xF3FFC1FEu;
    const unsigned c = h.Byte(i);
    if (c < 0x20 && (kNoText >> c & 1) != 0) ++control;
  }
  return control >= 16 && control * 16 >= h.size();
}

// A format's row: `magic` at offset `at`, a head of at least `least` bytes, then `test` (none
// when the magic says all). A format of several magics has a row for each.
struct Signature {
  std::uint8_t at;
  std::uint8_t magic_size;
  std::uint16_t least;
  const char* magic;
  bool (*test)(const Head&);
  const char* appears_as;
};

// A row, of 16 bytes in BBSJOIN.EXE: the table lives in the data segment beside the heap.
constexpr Signature Row(std::uint8_t at, std::uint16_t least, std::string_view magic,
                        bool (*test)(const Head&), const char* appears_as) {
  return {at, static_cast<std::uint8_t>(magic.size()), least, magic.data(), test, appears_as};
}

using namespace std::string_view_literals;

// The one table of formats a listing is told from. A Windows executable is checked before the
// DOS one it extends; binary data of no known format comes last.
constexpr Signature kSignatures[] = {
    Row(0, 0, "PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv, nullptr, "a ZIP archive"),
    Row(0, 30, "PK\x03\x04", ZipLocal, "a ZIP archive"),
    Row(0, 34, "PK\x07\x08PK\x03\x04", ZipLocal, "a ZIP archive"),
    Row(0, 34, "PK00PK\x03\x04", ZipLocal, "a ZIP archive"),
    Row(0, 12, "\x60\xEA", Arj, "an ARJ archive"),
    Row(2, 22, "-", Lha, "an LHA archive"),
    Row(0, 0, "Rar!\x1A\x07\x00"sv, nullptr, "a RAR archive"),
    Row(0, 0, "Rar!\x1A\x07\x01\x00"sv, nullptr, "a RAR archive"),
    Row(0, 32, "ZOO ", Zoo, "a ZOO archive"),
    Row(0, 29, "\x1A", Arc, "an ARC archive"),
    Row(0, 0, "7z\xBC\xAF\x27\x1C\x00"sv, nullptr, "a 7-Zip archive"),
    Row(7, 0, "**ACE**", Ace, "an ACE archive"),
    Row(0, 26, "MSCF\0\0\0\0"sv, Cab, "a cabinet archive"),
    Row(0, 512, "", Tar, "a tar archive"),
    Row(0, 10, "\x1F\x8B\x08", Gzip, "a gzip file"),
    Row(0, 10, "BZh", Bzip2, "a bzip2 file"),
    Row(0, 12,
        "\xFD"
        "7zXZ\x00"sv,
        Xz, "an xz file"),
    Row(0, 0, "SZDD\x88\xF0\x27\x33", nullptr, "a file packed by COMPRESS"),
    Row(0, 0, "KWAJ\x88\xF0\x27\xD1", nullptr, "a file packed by COMPRESS"),
    Row(0, 0x40, "MZ", PeExecutable, "a Windows executable"),
    Row(0, 28, "MZ", MzExecutable, "a DOS executable"),
    Row(0, 0, "GIF87a", Gif, "a GIF image"),
    Row(0, 0, "GIF89a", Gif, "a GIF image"),
    Row(0, 0, "\x89PNG\r\n\x1A\n", nullptr, "a PNG image"),
    Row(0, 6, "\xFF\xD8\xFF", Jpeg, "a JPEG image"),
    Row(0, 0, "%PDF-", Pdf, "a PDF document"),
    Row(0, 0, "", BinaryData, "binary data"),
};

}  // namespace

std::string_view ForeignFormat(std::string_view head) {
  const Head h(head.substr(0, kSignatureBytes));
  for (const Signature& s : kSignatures) {
    if (h.Has(s.least) && h.Is(s.at, {s.magic, s.magic_size}) && (s.test == nullptr || s.test(h))) {
      return s.appears_as;
    }
  }
  return {};
}

}  // namespace bbsjoin
