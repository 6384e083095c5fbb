#pragma once
// stb_truetype reads a font file by the offsets and counts written inside it, without checking
// them against the file's size: a cut-short or damaged font makes it read far past the end.
// This checks the structure it relies on first. Private to engine/render.
#include <string>
#include <vector>

namespace engine {

// Empty when the file (font 0 of it) has a whole table list, the tables stb_truetype reads
// lie inside the file and are long enough for what it takes from them, and every glyph's
// place (loca) lies inside the glyph table. Otherwise what is wrong.
std::string check_truetype(const std::vector<unsigned char>& data);

}  // namespace engine
