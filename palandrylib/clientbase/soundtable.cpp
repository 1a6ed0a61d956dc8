/*
 * Maps sound numbers to WAV file names through one constant table. The order of the rows is the
 * load order and differs from the order of the numbers, so the table can be walked from start to
 * end through GetSoundTable, while a single number has to be looked up with GetSoundFileName.
 */
#include "clientbase/soundtable.h"

namespace
{

// A row's position is not its number: row 0 holds number 7, and number 0 stands in row 7. Each
// number from 0 to 82 appears once. When a sound is added, SOUND_COUNT has to grow with the table:
// too many rows do not compile, while too few leave rows at the end with number 0 and a null file
// name.
const TSoundEntry SOUND_TABLE[SOUND_COUNT] = {
    { 7, "sound\\austria_intro.wav" }, { 8, "sound\\france_intro.wav" }, { 9, "sound\\england_intro.wav" },
    { 10, "sound\\germany_intro.wav" }, { 11, "sound\\russia_intro.wav" }, { 12, "sound\\italy_intro.wav" },
    { 13, "sound\\turkey_intro.wav" },
    { 0, "sound\\austria_short.wav" }, { 1, "sound\\france_short.wav" }, { 2, "sound\\england_short.wav" },
    { 3, "sound\\germany_short.wav" }, { 4, "sound\\russia_short.wav" }, { 5, "sound\\italy_short.wav" },
    { 6, "sound\\turkey_short.wav" },
    { 48, "sound\\menu_change.wav" }, { 47, "sound\\menu_actionselect.wav" }, { 49, "sound\\menu_drilldown1.wav" },
    { 81, "sound\\windowclose.wav" }, { 82, "sound\\windowopen.wav" },
    { 51, "sound\\newphase_build1.wav" }, { 52, "sound\\newphase_retreat1.wav" },
    { 53, "sound\\newphase_Resolution.wav" }, { 54, "sound\\newturnAutum1.wav" }, { 55, "sound\\newturnSpring1.wav" },
    { 14, "sound\\button_pressed.wav" }, { 80, "sound\\TimewarningBeep1.wav" },
    { 15, "sound\\chat_message.wav" }, { 16, "sound\\connection_lost.wav" }, { 17, "sound\\connection_open.wav" },
    { 50, "sound\\nation_annihilated.wav" }, { 56, "sound\\playerannihilated.wav" },
    { 18, "sound\\deal_broken.wav" }, { 19, "sound\\deal_changed.wav" }, { 33, "sound\\item_dropped1.wav" },
    { 75, "sound\\rumorpresented.wav" }, { 76, "sound\\suggestionpresented1.wav" },
    { 77, "sound\\suggestion_change1.wav" }, { 78, "sound\\suggestion_dismissed.wav" },
    { 79, "sound\\suggestion_upgrade1.wav" },
    { 20, "sound\\FemaleSounds_aha.wav" }, { 21, "sound\\FemaleSounds_Clearing_thrt2.wav" },
    { 22, "sound\\FemaleSounds_Croaking2.wav" }, { 23, "sound\\FemaleSounds_evilLaugh2.wav" },
    { 24, "sound\\FemaleSounds_giggles2.wav" }, { 25, "sound\\FemaleSounds_HappyCheer.wav" },
    { 26, "sound\\FemaleSounds_NegativeRespns.wav" }, { 27, "sound\\FemaleSounds_nono1.wav" },
    { 28, "sound\\FemaleSounds_oho2.wav" }, { 29, "sound\\FemaleSounds_Relief.wav" },
    { 30, "sound\\FemaleSounds_SighOfReleif.wav" }, { 31, "sound\\FemaleSounds_Surprise.wav" },
    { 32, "sound\\FemaleSounds_Whistling.wav" },
    { 34, "sound\\MaleSounds_aha.wav" }, { 35, "sound\\MaleSounds_Clearing_throat.wav" },
    { 36, "sound\\MaleSounds_croaking.wav" }, { 37, "sound\\MaleSounds_EvilLaugh1.wav" },
    { 38, "sound\\MaleSounds_giggles.wav" }, { 39, "sound\\MaleSounds_HappyCheer.wav" },
    { 40, "sound\\MaleSounds_NegativeResponse.wav" }, { 41, "sound\\MaleSounds_nono.wav" },
    { 42, "sound\\MaleSounds_oho.wav" }, { 43, "sound\\MaleSounds_Relief.wav" },
    { 44, "sound\\MaleSounds_SighofRelief.wav" }, { 45, "sound\\MaleSounds_Surprise.wav" },
    { 46, "sound\\MaleSounds_Whistling1.wav" },
    { 57, "sound\\RP_anticipationV2.wav" }, { 58, "sound\\RP_Bounce.wav" }, { 59, "sound\\RP_break.wav" },
    { 60, "sound\\RP_buildorder.wav" }, { 61, "sound\\RP_convoyorder.wav" }, { 62, "sound\\RP_defensive_support.wav" },
    { 63, "sound\\RP_dislodge.wav" }, { 64, "sound\\RP_dissapointment.wav" }, { 65, "sound\\RP_failure.wav" },
    { 66, "sound\\RP_hold_order.wav" }, { 67, "sound\\RP_moveorderArmy.wav" }, { 68, "sound\\RP_moveordernavy.wav" },
    { 69, "sound\\RP_move_performed.wav" }, { 70, "sound\\RP_offensive_support.wav" },
    { 71, "sound\\RP_retreatorder.wav" }, { 72, "sound\\RP_solidification_confir.wav" },
    { 73, "sound\\RP_success.wav" }, { 74, "sound\\RP_supportorder.wav" },
};

} // namespace

const TSoundEntry* GetSoundTable()
{
    // The pointer carries no length and the table has no end marker, so a caller walks exactly
    // SOUND_COUNT rows.
    return SOUND_TABLE;
}

const char* GetSoundFileName( int nNumber )
{
    // The search compares numbers row by row because the rows are not sorted by them. Number 48 is
    // found in row 14, for example, while -1 or 83 matches no row and gives null. The name
    // returned is a string literal, so it stays valid and must not be freed.
    for ( const TSoundEntry& Entry : SOUND_TABLE )
    {
        if ( Entry.nNumber == nNumber )
            return Entry.pFileName;
    }
    return nullptr;
}
