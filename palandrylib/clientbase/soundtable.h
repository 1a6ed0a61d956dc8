#ifndef PALANDRY_CLIENTBASE_SOUNDTABLE_H
#define PALANDRY_CLIENTBASE_SOUNDTABLE_H

// The game's sounds: 83 WAV files under "sound\", numbered 0 to 82, listed
// in the order they are loaded.

struct TSoundEntry
{
    int nNumber;
    const char* pFileName;
};

constexpr int SOUND_COUNT = 83;

// The table in load order.
const TSoundEntry* GetSoundTable();
// The file of a sound number (0 to 82), or null.
const char* GetSoundFileName( int nNumber );

#endif
