#!/usr/bin/env bash
# Makes sure the Debian packages a make target needs are installed: installs
# the missing ones with apt-get when run as root, otherwise prints the exact
# command to run and fails.
#   tools/ensure-deps.sh build|test|web|fuzz|package|cross ...
set -eu

packages_for() {
  case "$1" in
    build) echo "cmake g++ make pkg-config zlib1g-dev libisal-dev libpng-dev libsdl2-dev libx11-dev libgtest-dev libbenchmark-dev libinih-dev python3 scdoc libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev libpqxx-dev libsodium-dev" ;;
    test)  echo "postgresql xvfb x11-apps x11-utils openbox imagemagick xdotool clang clang-tidy libclang-rt-14-dev emscripten chromium firefox-esr webkit2gtk-driver nodejs" ;;
    fuzz)  echo "clang libclang-rt-14-dev" ;;
    web)   echo "emscripten nodejs" ;;
    package) echo "dpkg-dev file lintian desktop-file-utils appstream man-db" ;;
    cross) echo "g++-arm-linux-gnueabihf g++-s390x-linux-gnu g++-aarch64-linux-gnu qemu-user" ;;
    *) echo "ensure-deps: unknown set '$1'" >&2; exit 2 ;;
  esac
}

wanted=()
for set in "$@"; do
  for p in $(packages_for "$set"); do wanted+=("$p"); done
done

# Some Node.js packages carry npm themselves; Debian's does not.
for p in "${wanted[@]}"; do
  if [ "$p" = nodejs ] && ! command -v npm >/dev/null; then wanted+=(npm); break; fi
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  echo "Installing missing packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
