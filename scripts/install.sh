#!/usr/bin/env bash
# Makes a whole install folder for roavel_nav in one command: the map, its
# place list, the skins and fonts, the voice of the map's language, the
# input method with its keyboards and handwriting dictionary, and the
# wake-up program; then says what it left out and why.
#
#   scripts/install.sh DIR                  the demo city (Chinese names)
#   scripts/install.sh DIR EXTRACT [CODEPAGE]
#                                           an OpenStreetMap extract compiled
#                                           by roavel_mapc (code page 1252,
#                                           Western names, by default)
#
# The programs come from BIN (default: build/release/bin, else build/asan/bin);
# the handwriting's stroke data from HANZI_DATA (default: the one
# scripts/setup.sh installs, build/npm/node_modules/hanzi-writer-data).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit "${1:-0}"
}
[[ ${1:-} == --help || ${1:-} == -h ]] && usage 0
(($# >= 1 && $# <= 3)) || usage 2
dir=$1
extract=${2:-}
codepage=${3:-1252}

bin=${BIN:-}
if [[ -z $bin ]]; then
  if [[ -x build/release/bin/roavel_nav ]]; then bin=build/release/bin; else bin=build/asan/bin; fi
fi
for program in roavel_democity roavel_mapc roavel_voicepack roavel_hwrtrain MyRoavelIM RoavelWakeUp roavel_nav; do
  [[ -x $bin/$program ]] || { echo "install.sh: $bin/$program is missing: build first (scripts/demo.sh or cmake --build)" >&2; exit 1; }
done

left_out=()
handwriting=chinese  # what the handwriting pad writes: chinese, latin or none
mkdir -p "$dir"

# The skins, fonts, loading package and configuration of the demo install;
# for an extract of Western names they are English (the English language
# folder eng/, its skins labelled in English alone, the English voice).
if [[ -z $extract ]]; then
  language=cn
  voice_lang=zh
  "$bin/roavel_democity" --install "$dir" >/dev/null
else
  [[ -f $extract ]] || { echo "install.sh: no extract $extract" >&2; exit 1; }
  # Code page 936 keeps the Chinese language folder; a single-byte code page
  # gets the English one (region 44001), with the English voice.
  rm -rf "$dir/map" "$dir/Tflow" "$dir/cn" "$dir/eng"
  if [[ $codepage == 936 ]]; then
    language=cn voice_lang=zh
    "$bin/roavel_democity" --install "$dir" >/dev/null
    # Only the city's dealer directory and traffic are the demo's own.
    rm -rf "$dir/Tflow" "$dir/$language"/Vek_*
  else
    language=eng voice_lang=en
    # The handwriting dictionary writes the Latin letters without their
    # accents, the digits and Chinese: the code pages of Latin alphabets get
    # a pad of letters, the others (Cyrillic, Greek, Hebrew, Arabic, Thai,
    # ...) no pad and no key to one.
    case $codepage in
      1250 | 1252 | 1254 | 1257 | 1258) handwriting=latin ;;
      *) handwriting=none ;;
    esac
  fi
  # The map first, into a folder of its own: the keyboard is made from the
  # letters its compiled names hold.
  compiled=$(mktemp -d "${TMPDIR:-/tmp}/roavel-install.XXXXXX")
  trap 'rm -rf "$compiled"' EXIT
  "$bin/roavel_mapc" -q "$extract" "$compiled/ROAVEL_MAP_A_2.PKG" --code-page "$codepage" \
    --cameras "$compiled/ROAVEL_PLM_A_2.PKG" --letters "$compiled/letters.txt"
  if [[ $codepage != 936 ]]; then
    # The configuration names the map's own single-byte code page, which
    # also picks the keyboard's letters (Cyrillic ones for 1251); the
    # accented letters of the names get a page of their own.
    "$bin/roavel_democity" --install "$dir" --english --code-page "$codepage" --handwriting "$handwriting" \
      --letters "$compiled/letters.txt" >/dev/null
  fi
  rm -f "$compiled/letters.txt"
  rm -rf "$dir/map"
  mkdir -p "$dir/map"
  mv "$compiled"/* "$dir/map/"
  left_out+=("the demo city's traffic overlay and dealer directory (they belong to the demo city)")
fi

# The voice of the map's language, spoken by espeak-ng.
if command -v espeak-ng >/dev/null; then
  "$bin/roavel_voicepack" "$dir/$language/ROAVEL_SND.PKG" --lang "$voice_lang" >/dev/null
else
  left_out+=("the voice prompts (espeak-ng is not installed: scripts/setup.sh installs it); the navigator is silent")
fi

# The companion programs, named as the device installs them.
cp "$bin/MyRoavelIM" "$dir/MyRoavelIM.exe"
cp "$bin/RoavelWakeUp" "$dir/RoavelWakeUp.exe"

# The handwriting dictionary, from the stroke data when it is installed
# (roavel_hwrtrain writes the data's licence beside it). The Latin letters
# and the digits are our own drawings, learnt with or without the data.
hanzi=${HANZI_DATA:-build/npm/node_modules/hanzi-writer-data}
toy=""
rm -f "$dir/RoavelHwr.dic" "$dir/RoavelHwr.dic.LICENCE.txt"
if [[ $handwriting == none ]]; then
  pad="no handwriting"
  left_out+=("the handwriting pad and its key (the dictionary writes Chinese and Latin letters, not the script of code page $codepage)")
elif [[ -d $hanzi ]]; then
  "$bin/roavel_hwrtrain" "$dir/RoavelHwr.dic" --data "$hanzi" >/dev/null
  pad="handwriting dictionary"
else
  "$bin/roavel_hwrtrain" "$dir/RoavelHwr.dic" >/dev/null 2>&1
  pad="handwriting dictionary"
  if [[ $handwriting == chinese ]]; then
    toy="handwriting is a TOY: the stroke data hanzi-writer-data is missing (scripts/setup.sh installs it with npm), so the pad knows twenty characters"
  fi
fi
if [[ $handwriting == latin ]]; then pad="handwriting of Latin letters and digits"; fi

echo "install folder $dir: map, place list, skins and fonts in $dir/$language/, voice ($voice_lang), input method, keyboards, $pad, wake-up program"
if ((${#left_out[@]})); then
  for what in "${left_out[@]}"; do echo "left out: $what"; done
fi
echo "run it: $bin/roavel_nav --window $dir"
# Last, where it is seen: a handwriting pad that knows next to nothing.
if [[ -n $toy ]]; then echo "$toy"; fi
