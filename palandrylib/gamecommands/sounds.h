#ifndef PALANDRY_GAMECOMMANDS_SOUNDS_H
#define PALANDRY_GAMECOMMANDS_SOUNDS_H

// The interface sounds the game commands play, by their number in the
// sound bank (the client loads each number from its file under "sound\").

enum EGameCommandSound
{
    SOUND_CONNECTION_LOST = 16,         // connection_lost.wav
    SOUND_CONNECTION_OPEN = 17,         // connection_open.wav
    SOUND_DEAL_BROKEN = 18,             // deal_broken.wav
    SOUND_SUGGESTION_PRESENTED = 76,    // suggestionpresented1.wav
    SOUND_SUGGESTION_CHANGE = 77,       // suggestion_change1.wav
    SOUND_SUGGESTION_DISMISSED = 78,    // suggestion_dismissed.wav
    SOUND_SUGGESTION_UPGRADE = 79       // suggestion_upgrade1.wav
};

#endif
