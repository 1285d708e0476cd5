#!/usr/bin/env bash
# Installs what is missing, builds the optimised system and runs the main job
# on demo data the project makes itself.
#   JOBS=N scripts/demo.sh          (all cores by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# A tree already configured keeps the options it was given (tests, build
# type, generator); a new one is optimised and without the tests.
if [[ -f build/release/CMakeCache.txt ]]; then
  cmake -S . -B build/release >/dev/null
else
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DROAVEL_TESTS=OFF >/dev/null
fi
cmake --build build/release -j "${JOBS:-$(nproc)}"

demo=build/release/demo
rm -rf "$demo" && mkdir -p "$demo/src/Skin" "$demo/src/Map"
cp README.md "$demo/src/README.TXT"
printf '// Roavel \nMapPath,\\Roavel\\Map\\,\n' > "$demo/src/Roavel.cfg"
printf 'demo map member\n' > "$demo/src/Map/GisBase"
printf 'demo skin member\n' > "$demo/src/Skin/Oprt.T"
build/release/bin/pkgtool pack "$demo/src" "$demo/DEMO.PKG" --groups
build/release/bin/roavel_democity "$demo/ROAVEL_MAP_A_2.PKG"
# The voice packages of the Mandarin and English language folders, spoken by
# espeak-ng side by side.
mkdir -p "$demo/cn" "$demo/eng"
build/release/bin/roavel_voicepack "$demo/cn/ROAVEL_SND.PKG" --lang zh &
zh=$!
build/release/bin/roavel_voicepack "$demo/eng/ROAVEL_SND.PKG" --lang en
wait "$zh"
# The city drawn through the core: a street map east of the centre at city
# zoom, and the streets east of the centre seen in 3D.
build/release/bin/roavel_render --at 13000,6100 --width 2000 "$demo" "$demo/demo-city.png"
build/release/bin/roavel_render --3d --map 00000003 --at 14000,6000 --rotation 90 --width 2500 \
  "$demo" "$demo/demo-city-3d.png"
# The core bound by file name; with the demo city beside the package, the
# navigator is started, saved, and started again to show what it restored.
build/release/bin/roavel_demo "$demo/DEMO.PKG"
# Finding places as the search dialogs do: a street by the initials of its
# pinyin, and what crosses it.
build/release/bin/roavel_search --initials "$demo" zsbl
build/release/bin/roavel_search --crossroads --limit 5 "$demo" 中山北路
build/release/bin/roavel_route "$demo" --from 112.27,30.01 --to 112.33,29.99
# A short drive through the city: the route planned, the simulated car
# driven along it, every second step written as a frame, a video of them
# when ffmpeg is installed, and the prompts said in English into voice.wav.
build/release/bin/roavel_drive --from-at 12700,5900 --to-at 13300,6300 --every 2 \
  "$demo" "$demo/drive"
# The navigator as a person runs it: roavel_nav on an install folder of the
# demo city (its map, the panel's skin, the configuration), headless, zooming
# in on the panel, dragging east across the border between the two region
# maps and back out, with screenshots.
# (Its own folder: roavel_demo above keeps its saved settings in "$demo/nav".)
build/release/bin/roavel_democity --install "$demo/navigator"
cp -r "$demo/cn" "$demo/eng" "$demo/navigator/"
# The companion programs beside it, named as the device installs them: the
# input method (started by the dialogs from the install folder) with its
# keyboard layouts and handwriting dictionary, and the wake-up program (the
# navigator copies it into the device's \Windows\ and registers it).
cp build/release/bin/MyRoavelIM "$demo/navigator/MyRoavelIM.exe"
cp build/release/bin/RoavelWakeUp "$demo/navigator/RoavelWakeUp.exe"
build/release/bin/roavel_skinmake "$demo/keyboard-skin.pkg" --keyboards "$demo/navigator/ROAVEL_LOAD_A.PKG" >/dev/null
hanzi=build/npm/node_modules/hanzi-writer-data
handwriting="handwriting: the dictionary learnt from hanzi-writer-data (Arphic Public License, its text beside the dictionary)"
if [[ -d $hanzi ]]; then
  # The data's licence goes beside the dictionary (RoavelHwr.dic.LICENCE.txt).
  build/release/bin/roavel_hwrtrain "$demo/navigator/RoavelHwr.dic" --data "$hanzi"
else
  build/release/bin/roavel_hwrtrain "$demo/navigator/RoavelHwr.dic"
  handwriting="handwriting is a TOY: the stroke data hanzi-writer-data is missing (npm installs it in scripts/setup.sh), so the pad knows twenty characters"
fi
build/release/bin/roavel_nav --script scripts/demo_city.nav --shots "$demo/navigator-shots" "$demo/navigator"
# The road search with the input method's handwriting pad.
build/release/bin/roavel_nav --script scripts/handwriting_search.nav --shots "$demo/handwriting-shots" \
  "$demo/navigator"
echo "pictures of the demo city: $demo/demo-city.png $demo/demo-city-3d.png"
echo "the drive: $demo/drive/frame-*.png, video $demo/drive/drive.mp4 (with ffmpeg)," \
  "voice prompts $demo/drive/voice.wav"
echo "the navigator: $demo/navigator-shots/*.png, with handwriting: $demo/handwriting-shots/*.png"
echo "$handwriting"
