#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks to build and test the tool set.
# Only missing packages are installed: as root directly, else through sudo;
# when neither works the exact apt-get line is printed and the script fails.
set -euo pipefail

missing=()
need() {  # need PACKAGE TEST...
  local package=$1; shift
  if ! "$@" >/dev/null 2>&1; then missing+=("$package"); fi
}
have_header() { [ -e "$1" ]; }

need cmake command -v cmake
need g++ command -v g++
need make command -v make
need pkg-config command -v pkg-config
need libncurses-dev have_header /usr/include/ncursesw/curses.h
need libgtest-dev have_header /usr/include/gtest/gtest.h
need tmux command -v tmux
need gerbv command -v gerbv  # the rendering test's independent Gerber viewer
need help2man command -v help2man
need man-db command -v man
need gerbv command -v gerbv
need librsvg2-bin command -v rsvg-convert
for extra in ${PHOTOPLOT_EXTRA_PACKAGES:-}; do
  need "$extra" dpkg -s "$extra"
done

[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive $line
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive $line
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo $line" >&2
  exit 1
fi
