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
LOUDNESS=-19.5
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
    # The level: every track as loud as the others (RMS $LOUDNESS dB), so
    # that no piece is quieter than the one before it. A piece whose peaks
    # would pass -1.5 dB at that level first has its loudest moments evened
    # by a compressor (above what will be -14 dB, 14 dB into 8),
    # so that it keeps the common loudness without clipping.
    stats=$(sox "$WORK/$name.trim.wav" -n stats 2>&1)
    rms=$(echo "$stats" | awk '/^RMS lev dB/ { print $4 }')
    peak=$(echo "$stats" | awk '/^Pk lev dB/ { print $4 }')
    gain=$(awk -v r="$rms" -v t="$LOUDNESS" 'BEGIN { printf "%.2f", t - r }')
    over=$(awk -v p="$peak" -v g="$gain" 'BEGIN { print (p + g > -1.5) ? 1 : 0 }')
    if [ "$over" = 1 ]; then
        curve=$(awk -v g="$gain" 'BEGIN { printf "6:%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", -70 - g, -70 - g, -14 - g, -14 - g, -g, -6 - g }')
        sox -R "$WORK/$name.trim.wav" "$WORK/$name.even.wav" compand 0.002,0.15 "$curve" 0 -90 0.05
        stats=$(sox "$WORK/$name.even.wav" -n stats 2>&1)
        rms=$(echo "$stats" | awk '/^RMS lev dB/ { print $4 }')
        peak=$(echo "$stats" | awk '/^Pk lev dB/ { print $4 }')
        gain=$(awk -v r="$rms" -v p="$peak" -v t="$LOUDNESS" \
            'BEGIN { g = t - r; if (p + g > -1.5) g = -1.5 - p; printf "%.2f", g }')
        mv "$WORK/$name.even.wav" "$WORK/$name.trim.wav"
    fi
    sox -R "$WORK/$name.trim.wav" "$WORK/$name.norm.wav" fade 0 "$len" 1 gain "$gain"
    lame --quiet -b 96 -m j "$WORK/$name.norm.wav" "$MUSIC/$name.mp3"
    echo "$MUSIC/$name.mp3 made"
done
