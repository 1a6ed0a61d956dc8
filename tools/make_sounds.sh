#!/bin/sh
# Makes the game's sounds (data/sound/*.wav) from nothing: tones and noise
# from sox, voices from espeak-ng. Run from anywhere:  sh tools/make_sounds.sh
# The music (data/music/*.mp3) is made by tools/make_music.sh.
set -e
cd "$(dirname "$0")/.."
SOUND=data/sound
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$SOUND"
RATE=22050
FMT="-r $RATE -c 1 -b 16"

# note NAME: the frequency of a note name such as A4 or C#5.
note() {
    echo "$1" | awk '{
        n = substr($1, 1, 1); rest = substr($1, 2); acc = 0
        if (substr(rest, 1, 1) == "#") { acc = 1; rest = substr(rest, 2) }
        if (substr(rest, 1, 1) == "b") { acc = -1; rest = substr(rest, 2) }
        split("C D E F G A B", names, " "); split("0 2 4 5 7 9 11", steps, " ")
        for (i = 1; i <= 7; i++) if (names[i] == n) s = steps[i]
        semis = s + acc + (rest + 1) * 12 - 69
        printf "%.2f", 440 * exp(log(2) * semis / 12) }'
}

# melody OUT WAVE SECONDS_PER_NOTE NOTE...: the notes one after another
# ("-" is a rest), each with a short fade.
melody() {
    out=$1; wave=$2; len=$3; shift 3
    parts=""
    i=0
    for n in "$@"; do
        i=$((i + 1))
        part="$WORK/part$i.wav"
        if [ "$n" = "-" ]; then
            sox -n $FMT "$part" trim 0 "$len"
        else
            sox -n $FMT "$part" synth "$len" "$wave" "$(note "$n")" fade 0.005 "$len" 0.04 vol 0.6
        fi
        parts="$parts $part"
    done
    sox $parts "$out"
    rm -f $parts
}

# effect NAME SOX-ARGUMENTS...: one synthesised sound.
effect() {
    name=$1; shift
    sox -n $FMT "$SOUND/$name" "$@"
}

# voice NAME VOICE TEXT [PITCH]: a spoken sound.
voice() {
    espeak-ng -v "$2" -p "${4:-50}" -s 150 -w "$WORK/voice.wav" "$3"
    sox "$WORK/voice.wav" $FMT "$SOUND/$1" norm -3
}

# Nations, in the order austria, france, england, germany, russia, italy,
# turkey: a short motif, and a fanfare with the spoken name.
set -- "austria:C5 E5 G5 C6" "france:D5 F#5 A5 D6" "england:E5 G#5 B5 E6" "germany:F5 A5 C6 F6" \
       "russia:G4 Bb4 D5 G5" "italy:A4 C#5 E5 A5" "turkey:B4 D5 F#5 B5"
for entry in "$@"; do
    nation=${entry%%:*}
    notes=${entry#*:}
    melody "$SOUND/${nation}_short.wav" square 0.12 $notes
    melody "$WORK/fanfare.wav" square 0.18 $notes - $(echo $notes | awk '{print $4, $3, $4}')
    first=$(echo "$nation" | cut -c1 | tr a-z A-Z)
    espeak-ng -v en -s 140 -w "$WORK/name.wav" "$first${nation#?}"
    sox "$WORK/name.wav" $FMT "$WORK/name16.wav" norm -3
    sox "$WORK/fanfare.wav" "$WORK/name16.wav" "$SOUND/${nation}_intro.wav"
done

# Interface.
effect button_pressed.wav synth 0.04 sine 1800 fade 0 0.04 0.03 vol 0.6
melody "$SOUND/chat_message.wav" sine 0.08 E6 A6
melody "$SOUND/connection_lost.wav" triangle 0.15 E5 C5 A4 E4
melody "$SOUND/connection_open.wav" triangle 0.12 C5 E5 G5 C6
melody "$SOUND/deal_broken.wav" sawtooth 0.2 F#4 C4
melody "$SOUND/deal_changed.wav" triangle 0.12 G5 D5 G5
effect item_dropped1.wav synth 0.15 sine 90 synth 0.15 brownnoise mix fade 0 0.15 0.12 vol 0.7
effect menu_actionselect.wav synth 0.07 square 880 fade 0 0.07 0.05 vol 0.4
effect menu_change.wav synth 0.03 sine 2400 fade 0 0.03 0.02 vol 0.5
effect menu_drilldown1.wav synth 0.18 sine 1200-500 fade 0 0.18 0.08 vol 0.5
melody "$SOUND/nation_annihilated.wav" sawtooth 0.35 D4 C#4 C4 B3
melody "$SOUND/newphase_build1.wav" triangle 0.1 C5 G5 C6 E6
melody "$SOUND/newphase_retreat1.wav" triangle 0.14 G5 E5 C5
melody "$SOUND/newphase_Resolution.wav" square 0.12 C5 C5 G5
melody "$SOUND/newturnAutum1.wav" sine 0.18 A5 F5 D5 A4
melody "$SOUND/newturnSpring1.wav" sine 0.14 D5 F#5 A5 D6
melody "$SOUND/playerannihilated.wav" sawtooth 0.4 A3 G#3 G3 F#3
effect TimewarningBeep1.wav synth 0.09 square 1000 pad 0 0.06 repeat 2 vol 0.4
effect windowclose.wav synth 0.22 pinknoise band -n 900 600 fade 0.01 0.22 0.15 vol 0.5
effect windowopen.wav synth 0.22 pinknoise band -n 1200 600 fade 0.05 0.22 0.08 vol 0.5
melody "$SOUND/rumorpresented.wav" sine 0.1 B5 G5 B5 G5
melody "$SOUND/suggestionpresented1.wav" triangle 0.1 C6 E6 G6
melody "$SOUND/suggestion_change1.wav" triangle 0.1 G6 E6
melody "$SOUND/suggestion_dismissed.wav" triangle 0.12 E5 C5
melody "$SOUND/suggestion_upgrade1.wav" triangle 0.1 C6 G6 C7

# Voices: the same thirteen sounds for the female and the male avatars.
female() { voice "FemaleSounds_$1.wav" en+f3 "$2" 70; }
male() { voice "MaleSounds_$1.wav" en+m3 "$2" 35; }
female aha "Aha!";                    male aha "Aha!"
female Clearing_thrt2 "Ahem, hm.";    male Clearing_throat "Ahem, hm."
female Croaking2 "Crrroak.";          male croaking "Crrroak."
female evilLaugh2 "Mwahahaha!";       male EvilLaugh1 "Mwahahaha!"
female giggles2 "Hihihi.";            male giggles "Hehehe."
female HappyCheer "Hooray!";          male HappyCheer "Hurrah!"
female NegativeRespns "I think not."; male NegativeResponse "I think not."
female nono1 "No, no.";               male nono "No, no."
female oho2 "Oho!";                   male oho "Oho!"
female Relief "Phew.";                male Relief "Phew."
female SighOfReleif "Haah.";          male SighofRelief "Haah."
female Surprise "Oh!";                male Surprise "Oh!"
effect FemaleSounds_Whistling.wav synth 0.8 sine 1500-2400 tremolo 6 40 fade 0.02 0.8 0.1 vol 0.4
effect MaleSounds_Whistling1.wav synth 0.8 sine 900-1700 tremolo 5 40 fade 0.02 0.8 0.1 vol 0.4

# Resolution playback.
effect RP_anticipationV2.wav synth 1.0 pinknoise band -n 700 400 tremolo 8 60 fade 0.8 1.0 0.05 vol 0.4
effect RP_Bounce.wav synth 0.3 sine 300-120 fade 0 0.3 0.1 vol 0.7
effect RP_break.wav synth 0.25 whitenoise fade 0 0.25 0.22 vol 0.6
melody "$SOUND/RP_buildorder.wav" square 0.08 C5 E5 G5
melody "$SOUND/RP_convoyorder.wav" sine 0.15 D4 A4 D5
melody "$SOUND/RP_defensive_support.wav" triangle 0.12 G4 G4 D5
effect RP_dislodge.wav synth 0.6 sine 55 synth 0.6 brownnoise mix fade 0 0.6 0.55 vol 0.9
melody "$SOUND/RP_dissapointment.wav" sawtooth 0.3 G4 F#4 F4 E4
melody "$SOUND/RP_failure.wav" square 0.2 C4 Gb3
melody "$SOUND/RP_hold_order.wav" triangle 0.2 C5 C5
effect RP_moveorderArmy.wav synth 0.08 brownnoise fade 0 0.08 0.07 pad 0 0.1 repeat 2 vol 0.8
melody "$SOUND/RP_moveordernavy.wav" sine 0.25 G3 C4
melody "$SOUND/RP_move_performed.wav" triangle 0.08 E5 A5
melody "$SOUND/RP_offensive_support.wav" square 0.1 C5 G5 G5
melody "$SOUND/RP_retreatorder.wav" triangle 0.12 A5 E5 A4
melody "$SOUND/RP_solidification_confir.wav" sine 0.12 F5 A5 C6 F6
melody "$SOUND/RP_success.wav" square 0.1 C5 E5 G5 C6 G5 C6
melody "$SOUND/RP_supportorder.wav" triangle 0.1 D5 A5

echo "Made $(ls "$SOUND"/*.wav | wc -l) sounds."
