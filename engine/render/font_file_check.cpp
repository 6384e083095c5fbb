/*
 * Walks the structure of a font file held in memory and returns the first fault found as text, or
 * an empty string. It goes from the outside in: header, table list, needed tables, then the counts
 * and offsets inside them. Each step relies on the bounds proved by the ones before it, so the
 * order of the checks matters.
 */
#include "engine/render/font_file_check.h"

#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <map>
#include <string>

namespace engine {

namespace {

struct Table {
  uint32_t offset = 0, length = 0;
};

// Reads big-endian numbers. u16 and u32 do not test bounds themselves; has() or an equivalent
// length check must cover the bytes first.
class Reader {
 public:
  explicit Reader(const std::vector<unsigned char>& d) : d_(d) {}
  // Subtracts instead of adding, so a huge n cannot wrap around. With 100 bytes, at 96 and n 8, it
  // compares 8 with 4 and fails.
  bool has(size_t at, size_t n) const { return at <= d_.size() && n <= d_.size() - at; }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(d_[at] << 8 | d_[at + 1]); }
  uint32_t u32(size_t at) const {
    return uint32_t{d_[at]} << 24 | uint32_t{d_[at + 1]} << 16 | uint32_t{d_[at + 2]} << 8 |
           d_[at + 3];
  }

 private:
  const std::vector<unsigned char>& d_;
};

}  // namespace

std::string check_truetype(const std::vector<unsigned char>& data) {
  Reader r(data);
  if (!r.has(0, 12)) return "too short for a font";
  size_t font = 0;
  if (std::memcmp(data.data(), "ttcf", 4) == 0) {  // a collection: font 0 is used
    if (!r.has(0, 16)) return "the font collection is cut short";
    // Bytes 12 to 15 of a collection header hold the offset of its first font.
    font = r.u32(12);
    if (!r.has(font, 12)) return "font 0 of the collection lies past the end";
  }
  const uint32_t version = r.u32(font);
  if (version != 0x00010000u && std::memcmp(&data[font], "true", 4) != 0)
    return "not a TrueType font";
  const uint16_t count = r.u16(font + 4);
  // The header takes 12 bytes and each table record 16, so 20 tables need 332 bytes from the
  // font's start.
  if (!r.has(font + 12, size_t{count} * 16)) return "the table list is cut short";
  std::map<std::string, Table> tables;
  for (uint16_t i = 0; i < count; ++i) {
    const size_t at = font + 12 + size_t{i} * 16;
    const std::string tag(reinterpret_cast<const char*>(&data[at]), 4);
    const Table t{r.u32(at + 8), r.u32(at + 12)};
    // Table offsets count from the start of the file, even within a collection, so font is not
    // added.
    if (!r.has(t.offset, t.length))
      return fmt::format("table '{}' lies past the end of the file", tag);
    tables[tag] = t;
  }
  // The tables stb_truetype reads, and the bytes it takes from each without looking.
  const std::pair<const char*, uint32_t> needed[] = {
      {"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 0}, {"loca", 0}, {"glyf", 0}, {"maxp", 6}};
  // A minimum of 0 asks only for presence: the sizes of 'hmtx' and 'loca' depend on counts read
  // further down.
  for (const auto& [tag, least] : needed) {
    auto it = tables.find(tag);
    if (it == tables.end()) return fmt::format("no '{}' table", tag);
    if (it->second.length < least) return fmt::format("table '{}' is too short", tag);
  }
  const Table cmap = tables["cmap"], head = tables["head"], hhea = tables["hhea"],
              hmtx = tables["hmtx"], loca = tables["loca"], glyf = tables["glyf"],
              maxp = tables["maxp"];
  // Character maps: every subtable's header, and its length, inside the cmap table.
  const uint16_t maps = r.u16(cmap.offset + 2);
  if (4 + size_t{maps} * 8 > cmap.length) return "the character map list is cut short";
  for (uint16_t i = 0; i < maps; ++i) {
    // Each 8-byte record holds the subtable's offset in its second half, counted from the start of
    // cmap.
    const uint32_t sub = r.u32(cmap.offset + 4 + size_t{i} * 8 + 4);
    if (size_t{sub} + 4 > cmap.length) return "a character map lies outside its table";
    const uint16_t format = r.u16(cmap.offset + sub);
    // Formats 0, 4 and 6 give a 16-bit length at +2; 12 and 13 a 32-bit one at +4.
    size_t length = format >= 8 ? (size_t{sub} + 8 <= cmap.length ? r.u32(cmap.offset + sub + 4) : 0)
                                : r.u16(cmap.offset + sub + 2);
    // Length 0 also stands for a subtable with no room for its 32-bit length field, so both cases
    // end here.
    if (length == 0 || size_t{sub} + length > cmap.length)
      return "a character map runs past its table";
  }
  // Horizontal metrics: numberOfHMetrics pairs.
  if (size_t{r.u16(hhea.offset + 34)} * 4 > hmtx.length) return "the 'hmtx' table is cut short";
  // Glyph places: numGlyphs + 1 entries, each inside the glyph table.
  const size_t glyphs = r.u16(maxp.offset + 4);
  const bool long_offsets = r.u16(head.offset + 50) != 0;
  // One entry more than there are glyphs, since the last marks the end of the final glyph: 100
  // glyphs need 202 bytes with short offsets, 404 with long ones.
  if ((glyphs + 1) * (long_offsets ? 4 : 2) > loca.length) return "the 'loca' table is cut short";
  for (size_t g = 0; g <= glyphs; ++g) {
    // Short entries store half the real offset.
    const size_t place = long_offsets ? r.u32(loca.offset + g * 4)
                                      : size_t{r.u16(loca.offset + g * 2)} * 2;
    // A place equal to the table's length is allowed, as the end entry normally points there.
    if (place > glyf.length) return fmt::format("glyph {} lies outside the 'glyf' table", g);
  }
  return {};
}

}  // namespace engine
