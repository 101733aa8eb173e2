#include "rules/listing_kind.h"

#include <cstdint>

namespace reformat {

namespace {

// A bounds-checked view of the head; every read past its end gives -1, which no test accepts.
class Head {
 public:
  explicit Head(std::string_view bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  int At(std::size_t i) const {
    return i < bytes_.size() ? static_cast<unsigned char>(bytes_[i]) : -1;
  }
  bool Has(std::size_t n) const { return bytes_.size() >= n; }
  bool Is(std::size_t at, std::string_view text) const {
    return at <= bytes_.size() && bytes_.substr(at, text.size()) == text;
  }
  std::uint32_t Le16(std::size_t i) const {
    return static_cast<std::uint32_t>(At(i)) | static_cast<std::uint32_t>(At(i + 1)) << 8;
  }
  std::uint32_t Be16(std::size_t i) const {
    return static_cast<std::uint32_t>(At(i)) << 8 | static_cast<std::uint32_t>(At(i + 1));
  }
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

// A local file header: "PK\3\4", a version needed of at most 6.3, a known compression method
// and a name. Spanned archives put "PK\7\8" or "PK00" before it.
bool Zip(const Head& h) {
  const std::size_t at = h.Is(0, "PK\x07\x08") || h.Is(0, "PK00") ? 4 : 0;
  if (h.Is(0, std::string_view("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20))) {
    return true;  // an empty archive: its end record, every count zero
  }
  if (!h.Is(at, "PK\x03\x04") || !h.Has(at + 30)) return false;
  const std::uint32_t method = h.Le16(at + 8);
  const bool known_method = method <= 19 || (method >= 93 && method <= 99);
  return h.At(at + 4) <= 63 && h.At(at + 5) <= 30 && known_method && h.Le16(at + 26) >= 1;
}

// The main header: 0x60 0xEA, a basic header of at most 2600 bytes whose file type is 2, and
// its CRC-32 behind it when the head holds it.
bool Arj(const Head& h) {
  if (h.At(0) != 0x60 || h.At(1) != 0xEA || !h.Has(12)) return false;
  const std::uint32_t size = h.Le16(2);
  if (size < 20 || size > 2600 || h.At(4) > static_cast<int>(size) || h.At(4) < 20) return false;
  if (h.At(10) != 2) return false;
  if (!h.Has(4 + size + 4)) return true;
  return Crc32(h.Bytes(4, size)) == h.Le32(4 + size);
}

// A method such as "-lh5-" at offset 2 and a header level of 0 to 2 at offset 20; levels 0
// and 1 carry a checksum of the header, level 2 a header size that needs a control byte.
bool Lha(const Head& h) {
  if (!h.Has(22) || h.At(2) != '-' || h.At(6) != '-') return false;
  const std::string_view kind = h.Bytes(3, 2);
  const int m = h.At(5);
  const bool method = (kind == "lh" && ((m >= '0' && m <= '7') || m == 'd')) ||
                      (kind == "lz" && (m == 's' || m == '4' || m == '5')) ||
                      (kind == "pm" && (m == '0' || m == '1' || m == '2'));
  if (!method) return false;
  const int level = h.At(20);
  if (level == 2) return h.Le16(0) >= 26 && h.Le16(0) < 4096;
  if (level != 0 && level != 1) return false;
  const std::size_t size = static_cast<std::size_t>(h.At(0));
  if (size < 20 || !h.Has(2 + size)) return false;
  unsigned sum = 0;
  for (unsigned char c : h.Bytes(2, size)) sum += c;
  return (sum & 0xFF) == static_cast<unsigned>(h.At(1));
}

bool Rar(const Head& h) {
  return h.Is(0, std::string_view("Rar!\x1A\x07\x00", 7)) ||
         h.Is(0, std::string_view("Rar!\x1A\x07\x01\x00", 8));
}

// A text banner, then the tag 0xFDC4A7DC and the data start stored once plain, once negated.
bool Zoo(const Head& h) {
  if (!h.Is(0, "ZOO ") || !h.Has(32) || h.Le32(20) != 0xFDC4A7DCu) return false;
  const std::uint32_t start = h.Le32(24);
  return start >= 34 && h.Le32(28) == static_cast<std::uint32_t>(0u - start);
}

// Ctrl-Z, a method of 1 to 11 and a member name of 1 to 12 printable bytes ended by a NUL.
bool Arc(const Head& h) {
  if (h.At(0) != 0x1A || h.At(1) < 1 || h.At(1) > 11 || !h.Has(29)) return false;
  std::size_t i = 2;
  while (i < 15 && h.At(i) > 0x20 && h.At(i) < 0x7F) ++i;
  return i > 2 && i < 15 && h.At(i) == 0;
}

bool SevenZip(const Head& h) {
  return h.Is(0, std::string_view("7z\xBC\xAF\x27\x1C\x00", 7));
}

bool Gzip(const Head& h) {
  return h.Has(10) && h.Is(0, "\x1F\x8B\x08") && (h.At(3) & 0xE0) == 0;
}

// "BZh1" to "BZh9", then a block's magic and a start pointer below 2^20, or the empty stream's
// end magic.
bool Bzip2(const Head& h) {
  if (!h.Is(0, "BZh") || h.At(3) < '1' || h.At(3) > '9') return false;
  if (h.Is(4, "\x17\x72\x45\x38\x50\x90")) return true;
  return h.Is(4, "\x31\x41\x59\x26\x53\x59") && h.Has(15) && (h.At(14) & 0x7F) <= 6;
}

// The stream header: magic, flags naming a known check, and the flags' CRC-32.
bool Xz(const Head& h) {
  if (!h.Is(0, std::string_view("\xFD"
                                "7zXZ\x00",
                                6)) ||
      !h.Has(12) || h.At(6) != 0) {
    return false;
  }
  const int check = h.At(7);
  if (check != 0 && check != 1 && check != 4 && check != 10) return false;
  return Crc32(h.Bytes(6, 2)) == h.Le32(8);
}

// "MZ" and a consistent header: the last page's byte count below 512 (a control byte, so
// "MZTOOLS.ZIP" never passes), at least one page, a header of at least two paragraphs that fits
// in the pages.
bool MzExecutable(const Head& h) {
  if (!h.Is(0, "MZ") || !h.Has(28)) return false;
  const std::uint32_t last_page = h.Le16(2), pages = h.Le16(4), header = h.Le16(8);
  return last_page < 512 && pages >= 1 && header >= 2 && header * 16 <= pages * 512;
}

bool PeExecutable(const Head& h) {
  if (!MzExecutable(h) || !h.Has(0x40)) return false;
  const std::uint32_t at = h.Le32(0x3C);
  return at >= 0x40 && h.Is(at, std::string_view("PE\0\0", 4));
}

// The header, its colour table, then the first block: an image with a sane LZW code size, or
// an extension of a known label whose sub-blocks are well formed.
bool Gif(const Head& h) {
  if (!h.Is(0, "GIF87a") && !h.Is(0, "GIF89a")) return false;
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

bool Png(const Head& h) {
  return h.Is(0, "\x89PNG\r\n\x1A\n");
}

// Start of image, then a marker segment of a known kind whose length leads to the next marker.
bool Jpeg(const Head& h) {
  if (!h.Is(0, "\xFF\xD8\xFF") || !h.Has(6)) return false;
  const int m = h.At(3);
  const bool known = (m >= 0xC0 && m <= 0xCF && m != 0xC8) || m == 0xDB || m == 0xDD ||
                     (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
  const std::uint32_t length = h.Be16(4);
  if (!known || length < 2) return false;
  const std::size_t next = 4 + length;
  return next >= h.size() || h.At(next) == 0xFF;
}

// "%PDF-d.d" on a line of its own, and on the next line either the binary comment ("%" and
// four bytes of 128 or more) or the first object ("1 0 obj"): one line of text never passes.
bool Pdf(const Head& h) {
  if (!h.Is(0, "%PDF-") || !IsDigit(h.At(5)) || h.At(6) != '.' || !IsDigit(h.At(7))) {
    return false;
  }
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
  return h.Is(0, std::string_view("MSCF\0\0\0\0", 8)) && h.At(24) == 3 && h.At(25) == 1;
}

// A 512-byte header whose checksum field matches its bytes, with "ustar" or an octal mode.
bool Tar(const Head& h) {
  if (!h.Has(512) || h.At(0) == 0) return false;
  std::uint32_t stored = 0;
  std::size_t i = 148;
  while (i < 156 && h.At(i) == ' ') ++i;
  const std::size_t digits = i;
  for (; i < 156 && h.At(i) >= '0' && h.At(i) <= '7'; ++i) stored = stored * 8 + (h.At(i) - '0');
  if (i == digits || (i < 156 && h.At(i) != 0 && h.At(i) != ' ')) return false;
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < 512; ++k) {
    sum += k >= 148 && k < 156 ? ' ' : static_cast<std::uint32_t>(h.At(k));
  }
  if (sum != stored) return false;
  if (h.Is(257, "ustar")) return true;
  for (std::size_t k = 100; k < 106; ++k) {
    if (h.At(k) != ' ' && (h.At(k) < '0' || h.At(k) > '7')) return false;
  }
  return true;
}

// "**ACE**" at offset 7 of a main header (type 0) of a sane size.
bool Ace(const Head& h) {
  return h.Is(7, "**ACE**") && h.At(4) == 0 && h.Le16(2) >= 20 && h.Le16(2) < 1024;
}

// Files packed by Microsoft's COMPRESS (the ones named FILE.EX_).
bool MsCompress(const Head& h) {
  return h.Is(0, "SZDD\x88\xF0\x27\x33") || h.Is(0, "KWAJ\x88\xF0\x27\xD1");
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
    const int c = h.At(i);
    if (c < 0x20 && (kNoText >> c & 1) != 0) ++control;
  }
  return control >= 16 && control * 16 >= h.size();
}

struct Signature {
  bool (*matches)(const Head&);
  std::string_view appears_as;
};

// The one table of formats a listing is told from. A Windows executable is checked before the
// DOS one it extends; binary data of no known format comes last.
constexpr Signature kSignatures[] = {
    {Zip, "a ZIP archive"},
    {Arj, "an ARJ archive"},
    {Lha, "an LHA archive"},
    {Rar, "a RAR archive"},
    {Zoo, "a ZOO archive"},
    {Arc, "an ARC archive"},
    {SevenZip, "a 7-Zip archive"},
    {Ace, "an ACE archive"},
    {Cab, "a cabinet archive"},
    {Tar, "a tar archive"},
    {Gzip, "a gzip file"},
    {Bzip2, "a bzip2 file"},
    {Xz, "an xz file"},
    {MsCompress, "a file packed by COMPRESS"},
    {PeExecutable, "a Windows executable"},
    {MzExecutable, "a DOS executable"},
    {Gif, "a GIF image"},
    {Png, "a PNG image"},
    {Jpeg, "a JPEG image"},
    {Pdf, "a PDF document"},
    {BinaryData, "binary data"},
};

}  // namespace

std::string_view ForeignFormat(std::string_view head) {
  const Head h(head.substr(0, kSignatureBytes));
  for (const Signature& signature : kSignatures) {
    if (signature.matches(h)) return signature.appears_as;
  }
  return {};
}

void RefuseForeignFormat(std::string_view head, platform::Location where, const std::string& name) {
  if (const std::string_view kind = ForeignFormat(head); !kind.empty()) {
    platform::RunError(
        platform::Error::Dos(platform::kInvalidFormat), where, name,
        "appears to be " + std::string(kind) + ", not a listing; nothing was replaced");
  }
}

}  // namespace reformat
