#!/usr/bin/env bash
# Fetches the source packages the web build compiles with emscripten, with `apt-get source`
# through a project-local apt configuration (its own sources list and lists folder under the
# cache), so the system's apt set-up is left alone. Prints nothing when all are present.
#   fetch-sources.sh <cache-dir> <package>...
set -euo pipefail
cache=$1; shift
apt_dir=$cache/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/src"
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
LIST
apt_opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o Dir::State::Lists="$apt_dir/lists" -o APT::Get::List-Cleanup=0)
if [ ! -e "$apt_dir/lists/.updated" ]; then
  apt-get "${apt_opts[@]}" update -q >/dev/null
  touch "$apt_dir/lists/.updated"
fi
for pkg in "$@"; do
  # The version apt would fetch keys the build folder, so a new Debian release rebuilds it.
  version=$(apt-cache "${apt_opts[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2; exit}')
  [ -n "$version" ] || { echo "error: no source package $pkg in Debian's registry" >&2; exit 1; }
  dest=$apt_dir/src/$pkg-${version//:/_}
  if [ ! -e "$dest/.fetched" ]; then
    rm -rf "$dest" && mkdir -p "$dest"
    (cd "$dest" && apt-get "${apt_opts[@]}" source -q --only-source "$pkg=$version" >/dev/null)
    touch "$dest/.fetched"
  fi
  echo "$pkg $version $dest"
done
