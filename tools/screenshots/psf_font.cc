// Reading PSF fonts. PSF1: 4-byte header, 256 or 512 glyphs 8 pixels wide, Unicode table of
// 16-bit values. PSF2: 32-byte header, any size, Unicode table in UTF-8. In both the table lists,
// glyph by glyph, the characters the glyph draws, then sequences (which we skip), then an end mark.
#include "tools/screenshots/psf_font.h"

#include <zlib.h>

#include <cstring>

namespace qor {

namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02;
constexpr uint8_t kPsf1ModeHasSequences = 0x04;
// Neither this value nor the sequence mark is a Unicode character, so they cannot be mistaken for
// table entries.
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
// 0xFF and 0xFE do not occur in UTF-8, so the reader can look for them before decoding a
// character.
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2SequenceStart = 0xFE;

// gzread reads a plain file unchanged, so one reader serves both forms.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  uint8_t buffer[8192];
  int count;
  while ((count = gzread(file, buffer, sizeof buffer)) > 0) {
    bytes->insert(bytes->end(), buffer, buffer + count);
  }
  // gzread gives 0 at the end of the file and a negative number on an error such as damaged
  // compressed data. Bytes read until then stay in the vector, so the result has to be checked.
  bool ok = count == 0;
  gzclose(file);
  return ok;
}

uint32_t Little32(const uint8_t* p) {
  // Each byte is widened before its shift, so a high top byte does not overflow int, and the
  // host's byte order plays no part.
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ReadPsf1Table(const std::vector<uint8_t>& bytes, size_t at, PsfFont* font) {
  for (int glyph = 0; glyph < font->glyph_count && at + 1 < bytes.size(); ++glyph) {
    bool in_sequence = false;
    // Both bytes of a value must be there. A table that stops early is no error: the characters
    // read so far are kept.
    while (at + 1 < bytes.size()) {
      uint16_t value = uint16_t(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      // Sequences stand after the single characters, so everything up to the separator is skipped.
      if (value == kPsf1SequenceStart) in_sequence = true;
      // emplace keeps the first entry, so a character listed for two glyphs is drawn with the
      // earlier one.
      if (!in_sequence) font->glyph_for.emplace(value, glyph);
    }
  }
}

// One UTF-8 character at bytes[*at]; false (and *at past the byte) when it is malformed.
bool NextUtf8(const std::vector<uint8_t>& bytes, size_t* at, uint32_t* code_point) {
  // The caller makes sure that a byte is left. It is consumed even when malformed, so a loop over
  // the table always moves on.
  uint8_t lead = bytes[(*at)++];
  int more = lead < 0x80             ? 0
             : (lead & 0xE0) == 0xC0 ? 1
             : (lead & 0xF0) == 0xE0 ? 2
             : (lead & 0xF8) == 0xF0 ? 3
                                     : -1;
  if (more < 0) return false;
  // The mask drops the length bits of the lead byte: for E2 96 88, more is 2 and the mask 0x0F, so
  // the value grows from 2 to 0x96 to 0x2588.
  uint32_t value = more == 0 ? lead : lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    // The unfitting byte is left unread, because it may be the separator that ends this glyph's
    // list.
    if (*at >= bytes.size() || (bytes[*at] & 0xC0) != 0x80) return false;
    value = value << 6 | (bytes[(*at)++] & 0x3F);
  }
  *code_point = value;
  return true;
}

void ReadPsf2Table(const std::vector<uint8_t>& bytes, size_t at, PsfFont* font) {
  for (int glyph = 0; glyph < font->glyph_count && at < bytes.size(); ++glyph) {
    bool in_sequence = false;
    while (at < bytes.size()) {
      if (bytes[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (bytes[at] == kPsf2SequenceStart) {
        in_sequence = true;
        ++at;
        continue;
      }
      uint32_t code_point;
      // The decoding comes first in the condition because it moves the position, which is needed
      // inside a sequence too.
      if (NextUtf8(bytes, &at, &code_point) && !in_sequence) {
        font->glyph_for.emplace(code_point, glyph);
      }
    }
  }
}

}  // namespace

// Later failures can leave *font partly filled, so it is usable only after true.
bool LoadPsfFont(const std::string& path, PsfFont* font, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) {
    *error = "cannot read " + path;
    return false;
  }
  *font = PsfFont{};
  size_t glyphs_at;
  size_t glyph_bytes;
  bool has_table;
  // Four bytes are asked for, though the magic has two, because the mode and the height are read
  // next.
  bool version1 = bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0;
  if (version1) {
    uint8_t mode = bytes[2];
    font->width = 8;
    font->height = bytes[3];
    font->glyph_count = mode & kPsf1Mode512 ? 512 : 256;
    glyphs_at = 4;
    glyph_bytes = font->height;
    // Either flag announces a table; one with sequences holds the plain characters as well.
    has_table = mode & (kPsf1ModeHasTable | kPsf1ModeHasSequences);
  } else if (bytes.size() >= 32 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    // The glyphs start where the header says, not at a fixed 32.
    glyphs_at = Little32(&bytes[8]);
    uint32_t flags = Little32(&bytes[12]);
    font->glyph_count = int(Little32(&bytes[16]));
    glyph_bytes = Little32(&bytes[20]);
    font->height = int(Little32(&bytes[24]));
    font->width = int(Little32(&bytes[28]));
    has_table = flags & kPsf2HasTable;
    // Rows are padded to whole bytes: a glyph 12 wide and 24 high needs 2 * 24 = 48. Header values
    // too large for int turn negative and are refused here.
    if (font->width <= 0 || font->height <= 0 || font->width > 64 || font->height > 64 ||
        glyph_bytes != size_t(font->height) * size_t((font->width + 7) / 8)) {
      *error = path + ": unusual glyph size";
      return false;
    }
  } else {
    *error = path + " is no PSF font";
    return false;
  }
  // Checked before the bitmaps are copied, which would otherwise read past the end. A PSF1 font of
  // 256 glyphs, 16 high, needs 4 + 256 * 16 = 4100 bytes. The height test also catches a PSF1
  // height of 0.
  if (font->height <= 0 || font->glyph_count <= 0 ||
      bytes.size() < glyphs_at + glyph_bytes * size_t(font->glyph_count)) {
    *error = path + " is cut short";
    return false;
  }
  size_t table_at = glyphs_at + glyph_bytes * size_t(font->glyph_count);
  font->bitmaps.assign(bytes.begin() + long(glyphs_at), bytes.begin() + long(table_at));
  if (has_table) {
    if (version1) {
      ReadPsf1Table(bytes, table_at, font);
    } else {
      ReadPsf2Table(bytes, table_at, font);
    }
  } else {
    // Without a table the glyphs stand in code order: take the first 128 as ASCII.
    for (int glyph = 0; glyph < 128 && glyph < font->glyph_count; ++glyph) {
      font->glyph_for.emplace(uint32_t(glyph), glyph);
    }
  }
  return true;
}

// A character that the font lacks gives -1, which must not be passed on to GlyphPixel.
int GlyphFor(const PsfFont& font, uint32_t code_point) {
  auto found = font.glyph_for.find(code_point);
  return found == font.glyph_for.end() ? -1 : found->second;
}

bool GlyphPixel(const PsfFont& font, int glyph, int x, int y) {
  size_t row_bytes = size_t((font.width + 7) / 8);
  // Nothing is range-checked: glyph, x and y must lie within the font. In a 12x24 font, glyph 2 at
  // x 9, y 3 is byte 2 * 2 * 24 + 3 * 2 + 1 = 103.
  size_t at =
      size_t(glyph) * row_bytes * size_t(font.height) + size_t(y) * row_bytes + size_t(x / 8);
  // The leftmost pixel is the top bit, so x 9 is tested with 0x40.
  return font.bitmaps[at] & (0x80 >> (x % 8));
}

}  // namespace qor
