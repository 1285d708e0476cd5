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
# The programs come from BIN (default: build/release/bin, else build/asan/bin).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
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
mkdir -p "$dir"

# The skins, fonts, loading package and configuration of the demo install;
# for an extract they go to the language folder of its code page.
"$bin/roavel_democity" --install "$dir" >/dev/null
if [[ -z $extract ]]; then
  language=cn
  voice_lang=zh
else
  [[ -f $extract ]] || { echo "install.sh: no extract $extract" >&2; exit 1; }
  # Code page 936 keeps the Chinese language folder; a single-byte code page
  # gets the English one (region 44001), with the English voice.
  if [[ $codepage == 936 ]]; then
    language=cn region=86001 voice_lang=zh
  else
    language=eng region=44001 voice_lang=en
  fi
  rm -rf "$dir/map" "$dir/Tflow"
  mkdir -p "$dir/map"
  "$bin/roavel_mapc" -q "$extract" "$dir/map/ROAVEL_MAP_A_2.PKG" --code-page "$codepage" \
    --cameras "$dir/map/ROAVEL_PLM_A_2.PKG"
  if [[ $language != cn ]]; then
    rm -rf "$dir/$language"
    mv "$dir/cn" "$dir/$language"
    # Only the city's dealer directory is the demo's own.
    rm -f "$dir/$language"/Vek_*
  fi
  # The configuration: the map's code page and the region of the language folder.
  sed -i "s/^CodePage,936,86001,/CodePage,$codepage,$region,/" "$dir/roavel_nav.cfg"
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

# The handwriting dictionary, from the stroke data when it is installed.
hanzi=build/npm/node_modules/hanzi-writer-data
if [[ -d $hanzi ]]; then
  "$bin/roavel_hwrtrain" "$dir/RoavelHwr.dic" --data "$hanzi" >/dev/null
  for licence in "$hanzi/ARPHICPL.TXT" "$hanzi/LICENSE" "$hanzi/COPYING"; do
    [[ -f $licence ]] && cp "$licence" "$dir/RoavelHwr.dic.LICENCE.txt" && break
  done
else
  "$bin/roavel_hwrtrain" "$dir/RoavelHwr.dic" >/dev/null
  left_out+=("handwriting beyond twenty characters: the stroke data hanzi-writer-data is missing (scripts/setup.sh installs it with npm); the pad knows a toy dictionary")
fi

echo "install folder $dir: map, place list, skins and fonts in $dir/$language/, voice ($voice_lang), input method, keyboards, handwriting dictionary, wake-up program"
if ((${#left_out[@]})); then
  for what in "${left_out[@]}"; do echo "left out: $what"; done
fi
echo "run it: $bin/roavel_nav --window $dir"
