#!/bin/sh
# Makes the game's sounds (data/sound/*.wav) with the instruments of its
# music: every sound is a short score among the cues of
# tools/music/cues.txt, written out as a Standard MIDI file by
# tools/music/compose.py and played by FluidSynth on the FluidR3 General
# MIDI sound font (Debian's fluid-soundfont-gm, MIT licence), as
# tools/make_music.sh plays the music. Run from anywhere:
#     sh tools/make_sounds.sh            every sound
#     sh tools/make_sounds.sh NAME...    the named sounds only
# Needs python3, fluidsynth, fluid-soundfont-gm and sox.
set -e
cd "$(dirname "$0")/.."
CUES=tools/music/cues.txt
SOUND=data/sound
FONT=${PALANDRY_SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for tool in python3 fluidsynth sox; do
    command -v "$tool" >/dev/null || { echo "make_sounds.sh: $tool is missing" >&2; exit 1; }
done
[ -f "$FONT" ] || { echo "make_sounds.sh: no sound font at $FONT (install fluid-soundfont-gm)" >&2; exit 1; }
mkdir -p "$SOUND"

# Each cue becomes a score file of its own, named after its sound.
awk -v dir="$WORK" '
    $1 == "cue" { file = dir "/" $2 ".txt"; print $2 > (dir "/names"); next }
    file != "" { print > file }' "$CUES"
if [ $# -eq 0 ]; then
    set -- $(cat "$WORK/names")
fi
for name in "$@"; do
    [ -f "$WORK/$name.txt" ] || { echo "make_sounds.sh: no cue $name in $CUES" >&2; exit 1; }
    python3 tools/music/compose.py "$WORK/$name.txt" "$WORK/$name.mid" >/dev/null
    fluidsynth -n -i -q -g 0.5 -r 44100 -R 1 -C 0 -T wav -O s16 -F "$WORK/$name.wav" "$FONT" "$WORK/$name.mid" >/dev/null
    # The near silence at the end is cut and the rest fades over a tenth
    # of a second; the sound is mixed to one channel at the game's rate,
    # its peak at -1 dB plus the cue's own "level" (the small clicks of
    # the interface below the fanfares). sox runs in its repeatable mode
    # (-R).
    sox -R "$WORK/$name.wav" "$WORK/$name.trim.wav" reverse silence 1 0.02 -42d reverse
    len=$(soxi -D "$WORK/$name.trim.wav")
    peak=$(awk '$1 == "level" { l = $2 } END { printf "%.1f", -1 + l }' "$WORK/$name.txt")
    sox -R "$WORK/$name.trim.wav" -r 22050 -c 1 -b 16 "$SOUND/$name.wav" fade 0 "$len" 0.1 norm "$peak"
done
echo "Made $# sounds."
