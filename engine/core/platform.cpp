/*
 * Decides which addresses may be passed to the launcher and where the game's data is kept. Opening
 * starts with the check in allowed: a refused address is logged through printable, an accepted one
 * is recorded and then launched.
 */
#include "engine/core/platform.h"

#include <cstdlib>

#include "engine/core/log.h"

namespace engine {

namespace {
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}
}  // namespace

bool AddressOpener::allowed(std::string_view address) const {
  if (address.empty()) return false;
  // The cast matters where char is signed: bytes of 0x80 and above would be negative and count as
  // control characters, refusing UTF-8 file names.
  for (char c : address)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  if (starts_with(address, "https://") || starts_with(address, "http://"))
    return address.size() > (starts_with(address, "https://") ? 8u : 7u);
  // Files: only inside the game's own data folder (the screenshots), by absolute path.
  std::string_view path = address;
  if (starts_with(path, "file://")) path.remove_prefix(7);
  if (path.empty() || path.front() != '/' || data_dir_.empty()) return false;
  std::error_code ec;
  // Resolves ".." and symbolic links before the comparison, so the folder check looks at where the
  // path really leads.
  auto canon = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  auto root = std::filesystem::weakly_canonical(data_dir_, ec);
  if (ec) return false;
  // With root /d, the path /d/a.png gives "a.png" and passes, while /e gives "../e" and is
  // refused.
  auto rel = canon.lexically_relative(root);
  return !rel.empty() && *rel.begin() != ".." && std::filesystem::exists(canon, ec);
}

// Control characters are shown as \xNN so that a hostile address cannot forge log lines.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f)
      out += fmt::format("\\x{:02x}", u);
    else
      out += c;
  }
  return out;
}

bool AddressOpener::open(std::string_view address) {
  if (!allowed(address)) {
    log::infof("refused to open address: {}", printable(address));
    return false;
  }
  std::string a(address);
  // Recorded before the launch, so the list also holds addresses whose launch failed.
  opened_.push_back(a);
  return launcher_.launch(a);
}

std::filesystem::path default_data_dir() {
  // A variable that is set but empty counts as unset, otherwise the folder would become a relative
  // path.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "pillion";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "pillion";
  return std::filesystem::temp_directory_path() / "pillion";
}

}  // namespace engine
