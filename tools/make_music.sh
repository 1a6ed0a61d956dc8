#!/bin/sh
# Makes the game's music (data/music/*.mp3) from the scores in
# tools/music/scores/: each score is written out as a Standard MIDI file by
# tools/music/compose.py, played by FluidSynth on the FluidR3 General MIDI
# sound font (Debian's fluid-soundfont-gm, MIT licence) and encoded to MP3 by
# lame. Run from anywhere:
#     sh tools/make_music.sh            every track
#     sh tools/make_music.sh NAME...    the named tracks only
# Needs python3, fluidsynth, fluid-soundfont-gm, sox and lame.
set -e
cd "$(dirname "$0")/.."
SCORES=tools/music/scores
MUSIC=data/music
FONT=${PALANDRY_SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
RATE=44100
LOUDNESS=-18
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for tool in python3 fluidsynth sox lame; do
    command -v "$tool" >/dev/null || { echo "make_music.sh: $tool is missing" >&2; exit 1; }
done
[ -f "$FONT" ] || { echo "make_music.sh: no sound font at $FONT (install fluid-soundfont-gm)" >&2; exit 1; }
mkdir -p "$MUSIC"

if [ $# -eq 0 ]; then
    set -- $(cd "$SCORES" && ls *.txt | sed 's/\.txt$//')
fi
for name in "$@"; do
    python3 tools/music/compose.py "$SCORES/$name.txt" "$WORK/$name.mid"
    # FluidSynth renders faster than real time into a file; its reverb
    # gives the room. The gain is low so nothing clips before sox sets
    # the level.
    fluidsynth -n -i -q -g 0.3 -r $RATE -R 1 -C 0 -T wav -O s16 -F "$WORK/$name.wav" "$FONT" "$WORK/$name.mid" >/dev/null
    # FluidSynth plays on until the last voice has died away: the near
    # silence at the end is cut, the rest fades out over a second.
    sox -R "$WORK/$name.wav" "$WORK/$name.trim.wav" reverse silence 1 0.05 -55d reverse
    len=$(soxi -D "$WORK/$name.trim.wav")
    # The level: every track as loud (RMS $LOUDNESS dB) plus the score's own
    # "level" (a quiet piece below the others), the peaks never above
    # -1.5 dB.
    stats=$(sox "$WORK/$name.trim.wav" -n stats 2>&1)
    rms=$(echo "$stats" | awk '/^RMS lev dB/ { print $4 }')
    peak=$(echo "$stats" | awk '/^Pk lev dB/ { print $4 }')
    level=$(awk '$1 == "level" { print $2 }' "$SCORES/$name.txt")
    gain=$(awk -v r="$rms" -v p="$peak" -v l="${level:-0}" -v t="$LOUDNESS" \
        'BEGIN { g = t + l - r; if (p + g > -1.5) g = -1.5 - p; printf "%.2f", g }')
    sox -R "$WORK/$name.trim.wav" "$WORK/$name.norm.wav" fade 0 "$len" 1 gain "$gain"
    lame --quiet -b 96 -m j "$WORK/$name.norm.wav" "$MUSIC/$name.mp3"
    echo "$MUSIC/$name.mp3 made"
done
