/*
 * Checks ForeignFormat from both sides: what it must recognise and what it must leave alone.
 * RealHeaders builds one table of sample headers that feeds three tests: whole headers get their
 * names, cut ones are read at each length, and a second table keyed by the samples' names fixes
 * the length from which a format is recognised. Further tests pass damaged headers, listing text,
 * generated noise and a directory of listings. The tests share no changing state, so their order
 * does not matter.
 */
#include "rules/listing_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace bbsjoin {
namespace {

using namespace std::string_literals;

// `size` bytes: `pieces` at their offsets, NUL elsewhere.
std::string Block(std::size_t size,
                  std::initializer_list<std::pair<std::size_t, std::string>> pieces) {
  // Pieces overwrite bytes in place, so the size stays as asked while each piece ends within it;
  // one reaching past the end would lengthen the block. A piece with a NUL inside needs the s
  // suffix, as a plain literal ends at its first NUL.
  std::string out(size, '\0');
  for (const auto& [at, text] : pieces) out.replace(at, text.size(), text);
  return out;
}

// `what` names the row in failure messages and is also the key into the `needs` table, so it must
// be unique and spelt the same there.
struct Sample {
  const char* what;
  std::string head;
  std::string_view want;
};

// Headers as the real programs write them: zipfile, gzip, bz2, lzma and tarfile of Python, a
// cross-compiled Windows program, and the published layouts of the older formats.
std::vector<Sample> RealHeaders() {
  const std::string mz =
      "MZ\x90\x00\x03\x00\x00\x00\x04\x00\x00\x00\xFF\xFF\x00\x00\xB8\x00"s
      "\x00\x00\x00\x00\x00\x00\x40\x00"s;
  // Literals break where a hex escape would swallow the next character: "\x12" "4" is two bytes,
  // "\x124" a single escape. Checksums must be kept up when a row is edited. With its checksum
  // field counted as blanks, the tar block adds up to 3841, octal 7401. The level 0 LHA header
  // adds up to 1845 from its third byte on, which modulo 256 is 0x35, the "5" in its second byte.
  return {
      {"zip",
       "PK\x03\x04\x14\x00\x00\x00\x08\x00|\x90\x90]\x8F\xC9\x8A\xB3\x0A\x00\x00\x00\x08"s
       "\x00\x00\x00\x0B\x00\x00\x00"
       "FILE_ID.DIZsT(\xC9\xCF\xCF\xE1"s,
       "a ZIP archive"},
      {"empty zip", "PK\x05\x06"s + std::string(18, '\0'), "a ZIP archive"},
      {"spanned zip",
       "PK\x07\x08PK\x03\x04\x14\x00\x00\x00\x08\x00|\x90\x90]\x8F\xC9\x8A\xB3"s
       "\x0A\x00\x00\x00\x08\x00\x00\x00\x0B\x00\x00\x00"
       "FILE_ID.DIZ"s,
       "a ZIP archive"},
      {"arj",
       "`\xEA*\x00\x1E\x0B\x01\x00\x00\x00\x02\x00!Zn+!Zn+\x00\x00\x00\x00\x00\x00\x00"s
       "\x00\x00\x00\x00\x00\x00\x00\x00\x00TEST.ARJ\x00\x00\x9C\xE3gI\x00\x00"s,
       "an ARJ archive"},
      {"lha level 0",
       "!5-lh5-d\x00\x00\x00\xC8\x00\x00\x00!Zn+ \x00\x0B"
       "FILE_ID.DIZ\x12"
       "4"s,
       "an LHA archive"},
      {"lha level 2",
       "\x1F\x00-lh5-d\x00\x00\x00\xC8\x00\x00\x00\x00\x00\x00_ \x02\x12"s
       "4U\x05\x00\x01"
       "AB\x00\x00"s,
       "an LHA archive"},
      {"rar 4", "Rar!\x1A\x07\x00\xCF\x90\x73\x00\x00\x0D\x00\x00\x00\x00\x00\x00\x00"s,
       "a RAR archive"},
      {"rar 5", "Rar!\x1A\x07\x01\x00\x33\x92\xB5\xE5\x0A\x01\x05\x06\x00\x05\x01\x01"s,
       "a RAR archive"},
      {"zoo",
       "ZOO 2.10 Archive.\x1A\x00\x00\xDC\xA7\xC4\xFD\x22\x00\x00\x00\xDE\xFF\xFF\xFF"s
       "\x02\x00\x01"s,
       "a ZOO archive"},
      {"arc",
       "\x1A\x08"
       "FILE_ID.DIZ\x00\x00\x10\x00\x00\x00\x21\x5A\x6E\x2B\x34\x12\x20"s
       "\x00\x00\x00"s,
       "an ARC archive"},
      {"7z", "7z\xBC\xAF\x27\x1C\x00\x04\x8D\x9B\xD5\x0F\x00\x00\x00\x00"s, "a 7-Zip archive"},
      {"ace", "\x12\x34\x31\x00\x00\x00\x90**ACE**\x14\x14\x02\x00\x21\x5A\x6E\x2B"s,
       "an ACE archive"},
      {"cab", Block(40, {{0, "MSCF"}, {8, "\x40\x01"}, {16, "\x2C"}, {24, "\x03\x01\x01\x00\x01"}}),
       "a cabinet archive"},
      {"tar",
       Block(512, {{0, "FILE_ID.DIZ"},
                   {100, "0000644"},
                   {108, "0000000"},
                   {116, "0000000"},
                   {124, "00000000003"},
                   {136, "00000000000"},
                   {148, "007401\0 "s},
                   {156, "0"},
                   {257, "ustar"},
                   {263, "00"}}),
       "a tar archive"},
      {"gzip", "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\xCBH\xCD\xC9\xC9\xE7"s, "a gzip file"},
      {"bzip2",
       "BZh91AY&SY\xC1\xC0\x80\xE2\x00\x00\x01"
       "A\x00\x00\x10\x02"
       "D\xA0"s,
       "a bzip2 file"},
      {"empty bzip2", "BZh9\x17rE8P\x90\x00\x00\x00\x00"s, "a bzip2 file"},
      {"xz",
       "\xFD"
       "7zXZ\x00\x00\x04\xE6\xD6\xB4"
       "F\x02\x00!\x01\x16\x00\x00\x00t/\xE5\xA3"s,
       "an xz file"},
      {"compress",
       "SZDD\x88\xF0\x27\x33"
       "A\x00\x10\x00\x00\x00"s,
       "a file packed by COMPRESS"},
      {"windows program", Block(0x90, {{0, mz}, {0x3C, "\x80"}, {0x80, "PE"}}),
       "a Windows executable"},
      {"dos program",
       Block(0x40, {{0, "MZ\x2E\x01\x02\x00\x00\x00\x20\x00\x00\x00\xFF\xFF"s}, {0x18, "\x3E"}}),
       "a DOS executable"},
      {"gif 89a",
       "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF!\xF9\x04\x01\x00"s
       "\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
       "D\x01\x00;"s,
       "a GIF image"},
      {"gif 87a",
       "GIF87a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF,\x00\x00\x00\x00"s
       "\x01\x00\x01\x00\x00\x02\x02"
       "D\x01\x00;"s,
       "a GIF image"},
      {"gif with comment",
       "GIF89a\x01\x00\x01\x00\x00\x00\x00!\xFE\x03"
       "abc\x00,\x00\x00"s,
       "a GIF image"},
      {"png",
       "\x89PNG\x0D\x0A\x1A\x0A\x00\x00\x00\x0DIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08"s
       "\x00\x00\x00\x00:~\x9BU"s,
       "a PNG image"},
      {"jpeg",
       "\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB"s
       "\x00\x43\x00"s,
       "a JPEG image"},
      {"pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n"s, "a PDF document"},
      {"old pdf", "%PDF-1.1\r1 0 obj\r<< /Type /Catalog >>\r"s, "a PDF document"},
  };
}

TEST(ListingKindTest, EverySignatureMatchesARealHeader) {
  for (const Sample& sample : RealHeaders()) {
    EXPECT_EQ(ForeignFormat(sample.head), sample.want) << sample.what;
  }
}

TEST(ListingKindTest, CutHeadersAreReadWithinTheirBounds) {
  // Files shorter than a signature: every prefix is judged without reading past its end.
  for (const Sample& sample : RealHeaders()) {
    // The answers are not judged here. substr makes a string of exactly n bytes, so a read beyond
    // the cut leaves that string, where a memory checker can report it.
    for (std::size_t n = 0; n < sample.head.size(); ++n)
      (void)ForeignFormat(sample.head.substr(0, n));
  }
}

TEST(ListingKindTest, AHeaderIsTakenOnceTheHeadHoldsWhatItsTestReads) {
  // The bytes each real header's test reads: its magic, its fixed fields and, where a test
  // follows a length or an offset (a name, a checksummed header, a colour table, the PE
  // header), the bytes that leads to. Every shorter prefix is not the format, every longer one is.
  const std::pair<std::string_view, std::size_t> needs[] = {
      {"zip", 30},         {"empty zip", 20},   {"spanned zip", 34}, {"arj", 12},
      {"lha level 0", 35}, {"lha level 2", 22}, {"rar 4", 7},        {"rar 5", 8},
      {"zoo", 32},         {"arc", 29},         {"7z", 7},           {"ace", 14},
      {"cab", 26},         {"tar", 512},        {"gzip", 10},        {"bzip2", 15},
      {"empty bzip2", 10}, {"xz", 12},          {"compress", 8},     {"windows program", 132},
      {"dos program", 28}, {"gif 89a", 22},     {"gif 87a", 30},     {"gif with comment", 21},
      {"png", 8},          {"jpeg", 6},         {"pdf", 14},         {"old pdf", 16},
  };
  const std::vector<Sample> samples = RealHeaders();
  ASSERT_EQ(std::size(needs), samples.size());
  for (const Sample& sample : samples) {
    std::size_t need = 0;
    for (const auto& [what, bytes] : needs) {
      if (what == sample.what) need = bytes;
    }
    // Zero means the sample has no row in `needs`; going on would demand a match even from the
    // empty prefix.
    ASSERT_NE(need, 0u) << sample.what;
    for (std::size_t n = 0; n <= sample.head.size(); ++n) {
      // Short of `need` any answer but `want` passes, since a cut header may still be taken for
      // something else. The windows program's 132 is 0x80, where its PE header starts, plus 4
      // bytes; the level 0 LHA header's 35 is its first byte, "!" or 33, plus 2.
      EXPECT_EQ(ForeignFormat(sample.head.substr(0, n)) == sample.want, n >= need)
          << sample.what << " cut to " << n << " bytes";
    }
  }
}

TEST(ListingKindTest, DamagedHeadersAreNotTakenForTheFormat) {
  // There is no expected answer per row: all must come out empty. The heads hold too few control
  // bytes to be called binary data instead.
  struct Case {
    const char* what;
    std::string head;
  };
  // The ZOO sample stores 0x22 and its negative 0xFFFFFFDE, which add up to 2 to the power 32;
  // 0xFFFFFFDD here breaks that. The DOS row has a page count of 0 where the real samples have 3
  // and 2, and must be refused although its offset 0x3C leads to a "PE".
  const Case cases[] = {
      {"zip of an unknown method",
       "PK\x03\x04\x14\x00\x00\x00\x41\x41|\x90\x90]\x8F\xC9\x8A\xB3"s
       "\x0A\x00\x00\x00\x08\x00\x00\x00\x0B\x00\x00\x00"
       "FILE_ID.DIZ"s},
      {"arj with a wrong CRC",
       "`\xEA*\x00\x1E\x0B\x01\x00\x00\x00\x02\x00!Zn+!Zn+\x00\x00\x00"s
       "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00TEST.ARJ"s
       "\x00\x00\x9C\xE3gJ\x00\x00"s},
      {"lha with a wrong checksum",
       "!6-lh5-d\x00\x00\x00\xC8\x00\x00\x00!Zn+ \x00\x0B"s
       "FILE_ID.DIZ\x12"
       "4"s},
      {"xz with a wrong CRC",
       "\xFD"
       "7zXZ\x00\x00\x04\xE6\xD6\xB5\x00\x00"s},
      {"zoo with a wrong start",
       "ZOO 2.10 Archive.\x1A\x00\x00\xDC\xA7\xC4\xFD\x22\x00\x00\x00"s
       "\xDD\xFF\xFF\xFF"s},
      {"tar with a wrong checksum",
       Block(512, {{0, "FILE_ID.DIZ"}, {100, "0000644"}, {148, "007402\0 "s}, {257, "ustar"}})},
      {"spanned zip needing version 6.4",
       "PK\x07\x08PK\x03\x04\x40\x00\x00\x00\x08\x00|\x90\x90]\x8F\xC9\x8A\xB3"s
       "\x0A\x00\x00\x00\x08\x00\x00\x00\x0B\x00\x00\x00"
       "FILE_ID.DIZ"s},
      {"ace of a file header",
       "\x12\x34\x31\x00\x01\x00\x90**ACE**\x14\x14\x02\x00\x21\x5A\x6E\x2B"s},
      {"cabinet of format 1.2", Block(40, {{0, "MSCF"}, {8, "\x40\x01"}, {24, "\x02\x01"}})},
      {"dos program of no pages",
       Block(0x90, {{0, "MZ\x2E\x01\x00\x00\x00\x00\x20\x00"s}, {0x3C, "\x80"}, {0x80, "PE"}})},
  };
  for (const Case& c : cases) EXPECT_EQ(ForeignFormat(c.head), "") << c.what;
}

TEST(ListingKindTest, TextIsAlwaysAListing) {
  // Many rows begin with a format's magic, so the answer must hang on the bytes behind it. The
  // rows of 600 blanks and 600 zeros are longer than a 512-byte tar block, which gives the tar
  // test all its fields to read and refuse.
  const std::string lines[] = {
      "",
      "MZTOOLS.ZIP  Tools for the MZ executable format\r\n",
      "MZ\r\n",
      "PKZIP.EXE    PKWARE's archiver\r\n",
      "PK\r\n",
      "PK0304.TXT   notes\r\n",
      "GIF files of the month\r\n",
      "GIF89a.TXT   the GIF 89a format\r\n",
      "GIF89a, an image format\r\n",
      "Rar! The archiver everyone talks about\r\n",
      "BZh91AY&SY is how it starts\r\n",
      "%PDF-1.4 is what a PDF file begins with\r\n",
      "%PDF-1.4\r\nand more text\r\n",
      "ZOO 2.10 Archive. - the ZOO archiver\r\n",
      "7z.EXE       7-Zip for DOS\r\n",
      "LHA.EXE      -lh5- archiver\r\n",
      "  -lh5- in a continuation\r\n",
      "**ACE**      ACE archives\r\n",
      "MSCF         cabinet\r\n",
      "SZDD         packed\r\n",
      "\x1A",
      "\x1A\x08\x1A\x1A",
      "\xC9\xCD\xCD\xCD\xBB PROGRAMS \xBA\r\n",           // CP437 box drawing
      "\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3 UTF-8 text\r\n",  // Cyrillic in UTF-8
      "\x8F\xE0\xAE\xA3\xE0\xA0\xAC\xAC\xEB  CP866\r\n",
      "MZTOOLS\0\0\0\0\0ZIP  NUL-padded name\r\n"s,
      "PKZIP\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s,
      "GIF89a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s,
      "\x1B[1;33mANSI.ZIP\x1B[0m coloured listing\r\n",
      std::string(600, ' ') + "\r\n",
      std::string(600, '0') + "\r\n",
  };
  for (const std::string& line : lines) EXPECT_EQ(ForeignFormat(line), "") << line;
}

// Bytes of a small linear congruential generator: the same "binary file" on every run.
std::string NoiseBytes(std::size_t size, std::uint32_t seed) {
  std::string out(size, '\0');
  for (char& c : out) {
    // Unsigned arithmetic wraps modulo 2 to the power 32. The top byte is taken because the low
    // bits of such a generator repeat after short cycles. Seed 7 becomes 1025555898, whose top
    // byte is 61, a "=".
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return out;
}

TEST(ListingKindTest, ControlBytesNoTextHoldsMakeBinaryData) {
  struct Case {
    const char* what;
    std::string head;
    std::string_view want;
  };
  // 2048 bytes of text with `n` bytes 0x10 (a CP437 arrow) spread over it.
  auto sprinkled = [](std::size_t n) {
    std::string head(kSignatureBytes, 'x');
    // The step is rounded down, which keeps the last byte inside the head: 128 bytes lie 16 apart
    // up to index 2032, and 127 also 16 apart, up to 2016. `n` must not exceed kSignatureBytes, or
    // the step becomes 0.
    for (std::size_t i = 0; i < n; ++i) head[i * (kSignatureBytes / n)] = '\x10';
    return head;
  };
  // The rows pin two limits that must both be met: at least 16 control bytes, and at least one
  // byte in 16. 128 of 2048 and 16 of 256 just reach the share, 127 of 2048 misses it, and 15 of
  // 15 has the share but not the number.
  const Case cases[] = {
      {"a database of no known format", NoiseBytes(20000, 7).substr(0, kSignatureBytes),
       "binary data"},
      {"its short twin", NoiseBytes(300, 11), "binary data"},
      {"one byte in 16", sprinkled(kSignatureBytes / 16), "binary data"},
      {"one fewer", sprinkled(kSignatureBytes / 16 - 1), ""},
      {"16 of 256 bytes", std::string(240, 'A') + std::string(16, '\x01'), "binary data"},
      {"15 control bytes are never enough", std::string(15, '\x02'), ""},
      {"NUL padding, Esc, Ctrl-Z and form feeds do not count",
       std::string(600, '\0') + std::string(100, '\x1B') + std::string(100, '\x1A') +
           std::string(100, '\f') + std::string(100, '\v') + std::string(100, '\t'),
       ""},
      {"code page letters do not count", std::string(1000, '\x7F') + std::string(1000, '\xFF'), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ForeignFormat(c.head), c.want) << c.what;
}

TEST(ListingKindTest, RealListingsAreListings) {
  const std::filesystem::path corpus = BBSJOIN_CORPUS_DIR;
  // GTEST_SKIP leaves the test, so a build without the corpus reports a skip and not a failure.
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().filename() == "MANIFEST.tsv") continue;
    // Binary mode keeps CR LF and Ctrl-Z as stored; text mode on Windows would change them.
    std::ifstream in(entry.path(), std::ios::binary);
    std::string head(kSignatureBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the head ends the read early, and gcount tells how many bytes arrived.
    // Uncut, the head would carry NUL padding the file does not have.
    head.resize(static_cast<std::size_t>(in.gcount()));
    EXPECT_EQ(ForeignFormat(head), "") << entry.path();
    ++seen;
  }
  // An empty directory would otherwise pass without a single file judged.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace bbsjoin
