#!/bin/sh
# Installs the build into a temporary prefix and tries what was installed:
# both programs run, plot is the very file that was built (its settings sit
# at the offset recorded in it), and man reads both manual pages.
# Usage: install_test.sh BUILD_DIR [NAME_PREFIX]
set -eu
build=$1
name_prefix=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
bin=$work/prefix/bin
convert=$bin/${name_prefix}convert
plot=$bin/${name_prefix}plot
[ -x "$convert" ] || fail "no $convert"
[ -x "$plot" ] || fail "no $plot"

# The installed names are the names the programs say.
[ "$("$convert" --version)" = "${name_prefix}convert $("$build/bin/convert" --version | cut -d' ' -f2)" ] ||
  fail "convert --version"
"$convert" --help | head -n 1 | grep -qx "usage: ${name_prefix}convert \[NAME\]" ||
  fail "convert --help does not say its installed name"
[ "$("$convert" --rotate 2>&1)" = "${name_prefix}convert: --rotate needs --batch
Try '${name_prefix}convert --help'." ] || fail "convert's usage error"
mkdir "$work/job"
printf 'X100Y100D02*X200D01*M02*' > "$work/job/in.pho"
summary=$(cd "$work/job" && "$convert" --batch --quiet --out-format 2.4,L,A,in)
[ "$summary" = "1 traces (H=1 V=0 45s=0 other=0), 0 pads in 1 file(s)" ] ||
  fail "convert --batch printed '$summary'"
[ "$(cat "$work/job/out.pho")" = '*D10*X1000Y1000D2*X2000D1*M02*' ] || fail "converted wrong"

"$plot" --version | grep -q "^${name_prefix}plot " || fail "plot --version"
cmp -s "$build/bin/plot" "$plot" || fail "installed plot differs from the built one"
# Asked to strip, the install still leaves plot's settings where it recorded them.
cmake --install "$build" --prefix "$work/stripped" --strip >/dev/null
cmp -s "$build/bin/plot" "$work/stripped/bin/${name_prefix}plot" || fail "--strip changed plot"

man1=$work/prefix/share/man/man1
for program in convert plot; do
  page=$man1/${name_prefix}$program.1
  [ -f "$page" ] || fail "no manual page $page"
  text=$(MANWIDTH=80 man -P cat -l "$page" 2>&1) || fail "man -l $page: $text"
  echo "$text" | grep -q -- '--version' || fail "$page does not list --version"
done
convert_page=$(MANWIDTH=80 man -P cat -l "$man1/${name_prefix}convert.1")
echo "$convert_page" | grep -q -- '--in-format FORMAT' || fail "the convert page lacks its options"
# Each option a tagged paragraph of its own, its text apart from it
# (help2man needs two blanks between them).
for option in '\fB\-\-in\fR PATTERN' '\fB\-\-out\-block\-end\fR END' '\fB\-\-show\-settings\fR' \
              '\fB\-\-rotate\fR DEG'; do
  grep -qxF -- "$option" "$man1/${name_prefix}convert.1" || fail "the convert page runs '$option' into its text"
done
for option in '\fB\-\-env\fR' '\fB\-\-baud\fR 300|1200|2400|4800|9600|19200'; do
  grep -qxF -- "$option" "$man1/${name_prefix}plot.1" || fail "the plot page runs '$option' into its text"
done
echo "$convert_page" | grep -q "${name_prefix}convert \[NAME\]" || fail "the convert page's usage line"
echo "$convert_page" | grep -q "Split (--action split) cuts each input after every M00" ||
  fail "the convert page does not say how Split cuts"
echo "installed and tried: $convert, $plot and their manual pages"
