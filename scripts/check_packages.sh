#!/usr/bin/env bash
# Checks that the set-up script installs every Debian package the build used.
#
#   scripts/check_packages.sh BUILD_DIR [SETUP_SCRIPT]
#
# Reads what the last build really touched: every header the compiler read (ninja's dependency
# log, `ninja -t deps`), the libraries on the link lines and the compilers themselves. Each file
# outside the source and build folders is mapped to the package that owns it (`dpkg -S`). A
# package passes when the set-up script lists it or when a listed package pulls it in through
# its dependencies (Depends and Pre-Depends, followed through installed packages and the virtual
# packages they provide). Prints the packages that fail with one file of each, and exits 1.
set -euo pipefail
export LC_ALL=C

build=${1:?usage: check_packages.sh BUILD_DIR [SETUP_SCRIPT]}
root=$(cd "$(dirname "$0")/.." && pwd)
setup=${2:-$root/scripts/setup.sh}
build=$(cd "$build" && pwd)

command -v dpkg-query >/dev/null || { echo "check_packages: not a Debian system (no dpkg)"; exit 0; }
[ -f "$build/build.ninja" ] || { echo "check_packages: $build is not a Ninja build folder" >&2; exit 2; }
[ -f "$setup" ] || { echo "check_packages: no set-up script at $setup" >&2; exit 2; }
setup=$(cd "$(dirname "$setup")" && pwd)/$(basename "$setup")  # the check reads it from the build folder

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- what the build touched ----
cd "$build"
ninja -t deps | awk '/^[ \t]/ {print $1}' | grep '^/' >"$work/files.raw" || true
ninja -t commands >"$work/commands"
# Compilers and linkers: the first word of every command that compiles or links.
awk '$1 ~ /^\// && / -o / {print $1}' "$work/commands" | sort -u >>"$work/files.raw"
# Libraries named on link lines: full paths, and -lNAME resolved the way the compiler would.
tr ' ' '\n' <"$work/commands" | grep -E '^/.*\.(so(\.[0-9.]+)?|a)$' >>"$work/files.raw" || true
compiler=$(awk '$1 ~ /^\// && / -o / {print $1; exit}' "$work/commands")
for lib in $(tr ' ' '\n' <"$work/commands" | grep -E '^-l[A-Za-z0-9_+.-]+$' | sort -u | sed 's/^-l//'); do
  path=$("${compiler:-c++}" -print-file-name="lib$lib.so" 2>/dev/null || true)
  [ -n "$path" ] && [ "${path#/}" != "$path" ] && echo "$path" >>"$work/files.raw"
done
sort -u "$work/files.raw" | grep -v -e "^$root/" -e "^$build/" -e '^/tmp/' >"$work/files" || true

# ---- files to packages ----
# One dpkg query for all files; what it does not know is asked again by its resolved path and,
# for merged /usr, without the /usr prefix (a file may be registered under /lib).
owners_of() { xargs -r dpkg -S 2>/dev/null | grep -v '^diversion' | sed 's/^\(.*\): \(\/.*\)$/\2 \1/' || true; }
owners_of <"$work/files" | sort -u -k1,1 >"$work/owned"
awk '{print $1}' "$work/owned" | sort -u | comm -23 "$work/files" - >"$work/rest"
: >"$work/aliases"
while read -r f; do
  r=$(readlink -f "$f" 2>/dev/null || echo "$f")
  for p in "$r" "${r#/usr}" "${f#/usr}"; do echo "$p $f"; done
done <"$work/rest" | sort -u >"$work/aliases"
awk '{print $1}' "$work/aliases" | sort -u | owners_of | sort -u -k1,1 >"$work/owned2"
# owned2: alias owner -> original file owner
join "$work/aliases" "$work/owned2" | awk '{print $2, $3}' | sort -u -k1,1 >>"$work/owned"
awk '{print $1}' "$work/owned" | sort -u | comm -23 "$work/files" - >"$work/unowned"
# "pkg1:amd64, pkg2" own one file together: the first one named stands for it.
awk '{split($2, p, ","); sub(/:.*/, "", p[1]); print p[1], $1}' "$work/owned" | sort -u -k1,1 >"$work/needed"

# ---- what the set-up script brings ----
sed -n '/^packages=(/,/)/p' "$setup" | sed 's/^packages=(//; s/).*//; s/#.*//' | tr ' \t' '\n\n' |
  grep -E '^[a-z0-9][a-z0-9+.-]+$' | sort -u >"$work/listed"
[ -s "$work/listed" ] || { echo "check_packages: no packages=( … ) list in $setup" >&2; exit 2; }

# Providers of virtual packages among the installed ones.
dpkg-query -W -f='${Package} ${Provides}\n' 2>/dev/null |
  awk '{pkg=$1; $1=""; n=split($0, p, ","); for (i=1;i<=n;i++) {gsub(/\(.*\)| /, "", p[i]); if (p[i]!="") print p[i], pkg}}' \
  >"$work/provides"

sort -u -k1,1 "$work/provides" -o "$work/provides"
cp "$work/listed" "$work/closure"
cp "$work/listed" "$work/frontier"
while [ -s "$work/frontier" ]; do
  xargs -r dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' <"$work/frontier" 2>/dev/null | tr ',|' '\n\n' |
    sed 's/(.*)//; s/:any//; s/^ *//; s/ *$//' | { grep -v '^$' || true; } | sort -u >"$work/next"
  join "$work/next" "$work/provides" | awk '{print $2}' >>"$work/next"
  sort -u "$work/next" | comm -23 - "$work/closure" >"$work/frontier"
  sort -u "$work/closure" "$work/frontier" -o "$work/closure"
done

# ---- verdict ----
missing=$(awk '{print $1}' "$work/needed" | sort -u | comm -23 - "$work/closure")
used=$(wc -l <"$work/needed")
if [ -s "$work/unowned" ]; then
  echo "check_packages: $(wc -l <"$work/unowned") files outside the tree belong to no package, e.g.:"
  head -3 "$work/unowned" | sed 's/^/  /'
fi
if [ -n "$missing" ]; then
  echo "check_packages: $(basename "$setup") does not install these packages the build uses:"
  for pkg in $missing; do
    echo "  $pkg (for $(awk -v p="$pkg" '$1==p {print $2; exit}' "$work/needed"))"
  done
  exit 1
fi
echo "check_packages: all $used packages the build used come from $(basename "$setup")"
