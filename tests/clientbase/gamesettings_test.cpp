/*
 * Checks that settings survive the way through settings.txt: a test writes text to the file, loads
 * it into a settings object and compares the values with the bounded ones expected. Saving is
 * checked from both sides, by the keys found in the written text and by a second object that loads
 * it again. The file is named by a relative path, so the tests depend on the working folder of the
 * base fixture. They also run against a system configuration that is put in place globally for the
 * length of one test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "system/mswindxsysconfig.h"
#include "../client/clientfixture.h"
#include "filesizelimit.h"

namespace
{

// GoogleTest builds a new fixture for each test, so Config starts fresh every time and no test
// sees what another did to it.
struct GameSettingsTest : CWorkingFolderFixture
{
    void SetUp() override
    {
        CWorkingFolderFixture::SetUp();
        // The old pointer must be read before the new one is set, or there would be nothing to put
        // back.
        pOldConfig = GetSystemConfig();
        SetSystemConfig( &Config );
    }
    // The test's configuration goes with it: the one before comes back.
    void TearDown() override
    {
        // This has to happen here and not later: Config is a member and dies with the fixture, and
        // the global pointer must not outlive it. The steps undo SetUp in reverse order.
        SetSystemConfig( pOldConfig );
        CWorkingFolderFixture::TearDown();
    }
    CMsWinDxSysConfig Config;
    CSystemConfig* pOldConfig = nullptr;
};

// The top-level keys of a written file, in order.
std::vector<std::string> TopLevelKeys( const std::string& Text )
{
    // Works line by line with a running brace depth. A line that begins at depth 0 gives one key,
    // the text from its first non-blank character up to the equals sign; without an equals sign
    // the rest of the line is taken. A second key on the same line would go unnoticed, so this
    // suits text with one top-level entry a line.
    std::vector<std::string> Keys;
    std::istringstream Lines( Text );
    std::string Line;
    int nDepth = 0;
    while ( std::getline( Lines, Line ) )
    {
        const size_t nStart = Line.find_first_not_of( " \t" );
        if ( nStart == std::string::npos )
            continue;
        // The depth is that before this line's own braces, so a line like "graphics={" still
        // counts as top level, while the lines inside it do not. The brace test keeps a closing
        // line from being taken for a key.
        if ( nDepth == 0 && Line[nStart] != '}' )
            Keys.push_back( Line.substr( nStart, Line.find( '=' ) - nStart ) );
        // A block opened and closed on one line adds up to zero and leaves the depth as it was.
        // Braces inside quoted text are counted too.
        for ( char c : Line )
            nDepth += c == '{' ? 1 : c == '}' ? -1 : 0;
    }
    return Keys;
}

} // namespace

TEST_F( GameSettingsTest, AFileIsReadClampedAndWrittenBackInOrder )
{
    // Most numbers here lie outside their range on purpose, and the unknown key holds a nested
    // block, so that the reader has to skip a whole subtree and still find the keys after it. The
    // order also differs from the one Save uses: master_volume comes first here and last in the
    // written file.
    std::ofstream( "settings.txt" )
        << "master_volume = -40.0\n"
           "unknown_key_of_a_later_version = { a = 1 b = { c = 2 } }\n"
           "last_playername = \"Anna\"\n"
           "avatar = -3\n"
           "gui = { language = swedish colour = blue }\n"
           "graphics = { size = { x = 100 y = 99999 } refreshRate = -60 userAnisotropy = 64 fullScreen = no "
           "gamma = 250.0 firstRun = yes }\n"
           "sound_fx_volume = 250.0\n"
           "mouse_speed = 100.0\n"
           "music_volume = 80.5\n";
    CGameSettings Settings;
    Settings.Load();
    // Numbers out of range move to the nearest bound instead of falling back to the default: -40
    // becomes 0 and 250 becomes 100, while 80.5 lies within and stays exact.
    EXPECT_EQ( Settings.master_volume, 0.0f );
    EXPECT_EQ( Settings.sound_fx_volume, 100.0f );
    EXPECT_EQ( Settings.music_volume, 80.5f );
    EXPECT_EQ( Settings.mouse_speed, 100.0f );
    EXPECT_EQ( Settings.GetLastPlayerName(), CString( "Anna" ) );
    EXPECT_EQ( Settings.GetAvatar(), 0 );
    EXPECT_EQ( Settings.GetGuiSettings().GetLanguage(), 4 );
    const CGraphicsSettings& Graphics = Settings.GetGraphicsSettings();
    // Each side is bounded on its own: the width 100 is raised to 640 and the height 99999 is cut
    // to 16384.
    EXPECT_EQ( Graphics.GetSize(), CPoint( 640, 16384 ) );
    EXPECT_EQ( Graphics.GetRefreshRate(), 0 );
    EXPECT_EQ( Graphics.GetUserAnisotropy(), 16 );
    EXPECT_EQ( Graphics.GetGamma(), 100.0f );
    EXPECT_FALSE( Graphics.IsFullScreen() );
    // The file says firstRun = yes, yet once loaded the flag is off, and Save below writes it as
    // no.
    EXPECT_FALSE( Graphics.IsFirstRun() );
    EXPECT_EQ( Settings.GetMetaserverHost(), CString( CGameSettings::DEFAULT_METASERVER_HOST ) );

    Settings.Save();
    const std::string Text = ReadText( "settings.txt" );
    // The whole list is compared, so an extra key fails as well as a missing or misplaced one. The
    // local network, lobby and lesson keys are absent because nothing has set them.
    EXPECT_EQ( TopLevelKeys( Text ),
               ( std::vector<std::string>{ "last_playername", "avatar", "palandry_interface_settings", "gui", "graphics", "sound_fx_volume",
                                           "music_volume", "scroll_speed", "camera_rotation_speed", "zoom_speed",
                                           "mouse_speed", "master_volume" } ) );
    EXPECT_NE( Text.find( "swedish" ), std::string::npos );
    EXPECT_NE( Text.find( "firstRun=no" ), std::string::npos );
    EXPECT_EQ( Text.find( "unknown_key" ), std::string::npos );
    EXPECT_EQ( Text.find( "localhost" ), std::string::npos );

    // A fresh object can have these values only from the file, not from what the first one still
    // holds in memory.
    CGameSettings Again;
    Again.Load();
    EXPECT_EQ( Again.GetGuiSettings().GetLanguage(), 4 );
    EXPECT_EQ( Again.music_volume, 80.5f );
    EXPECT_EQ( Again.GetGraphicsSettings().GetSize(), CPoint( 640, 16384 ) );
}

TEST_F( GameSettingsTest, MissingFileOrLanguageKeepsTheDefaults )
{
    // Nothing has written settings.txt yet in this test, so Load has to cope without a file.
    CGameSettings Settings;
    Settings.Load();
    EXPECT_EQ( Settings.GetGuiSettings().GetLanguage(), 1 );
    EXPECT_EQ( Settings.scroll_speed, 50.0f );
    EXPECT_TRUE( Settings.GetGraphicsSettings().IsFullScreen() );
    std::ofstream( "settings.txt" ) << "gui = { language = klingon }\nzoom_speed = nan\n";
    CGameSettings Odd;
    Odd.Load();
    EXPECT_EQ( Odd.GetGuiSettings().GetLanguage(), 1 );
    // A NaN compares false with both bounds, so a plain range check can let it through; it has to
    // be turned away as a value of its own for the default 50 to remain.
    EXPECT_EQ( Odd.zoom_speed, 50.0f );
}

TEST_F( GameSettingsTest, AFailedSaveLeavesTheOldFileWhole )
{
    // This line is 24 bytes long, more than the 16 the limit below lets through, so a save that
    // wrote straight into the old file would leave it visibly cut. The loop at the end looks for
    // "settings.txt." with its last dot, which matches leftovers with a suffix but not the
    // settings file itself.
    std::ofstream( "settings.txt" ) << "last_playername = \"Old\"\n";
    CGameSettings Settings;
    Settings.SetLastPlayerName( "New" );
    {
        // The disc takes only the first bytes of the new file.
        const CFileSizeLimit Full( 16 );
        EXPECT_THROW( Settings.Save(), CFileException );
    }
    EXPECT_EQ( ReadText( "settings.txt" ), "last_playername = \"Old\"\n" );
    // The same object saves again once the limit's scope has ended, so a failed save must not cost
    // it the new name.
    Settings.Save();
    EXPECT_NE( ReadText( "settings.txt" ).find( "\"New\"" ), std::string::npos );
    // Nothing but the settings is left beside them.
    for ( const auto& Entry : std::filesystem::directory_iterator( "." ) )
        EXPECT_EQ( Entry.path().filename().string().find( "settings.txt." ), std::string::npos ) << Entry.path();
}

TEST_F( GameSettingsTest, TheLocalNetworkKeysAreReadBoundedAndWrittenBack )
{
    // A file without them keeps the defaults and writes none.
    std::ofstream( "settings.txt" ) << "last_playername = \"Anna\"\n";
    CGameSettings Plain;
    Plain.Load();
    EXPECT_EQ( Plain.GetLanGamePort(), CGameSettings::DEFAULT_LAN_GAME_PORT );
    EXPECT_TRUE( Plain.GetLanProbeAddresses().empty() );
    Plain.Save();
    // The underscore matters: without it the search would also match the language key of the gui
    // block.
    EXPECT_EQ( ReadText( "settings.txt" ).find( "lan_" ), std::string::npos );

    // The port keeps the next one free for the game; too many addresses
    // are cut to the most a file may hold.
    const struct
    {
        const char* pPort;
        // Numbers are clamped to 1..65534, so that port + 1 is still a valid port: 65535 gives
        // 65534 and -5 gives 1. A word is no number to clamp and gives 1632.
        int nExpected;
    } Ports[] = { { "1700", 1700 }, { "0", 1 }, { "-5", 1 }, { "65535", 65534 }, { "99999999", 65534 }, { "many", 1632 } };
    for ( const auto& Case : Ports )
    {
        std::ofstream( "settings.txt" ) << "lan_game_port = " << Case.pPort << "\n";
        CGameSettings Settings;
        Settings.Load();
        EXPECT_EQ( Settings.GetLanGamePort(), Case.nExpected ) << Case.pPort;
    }
    {
        // The inner block closes the stream, and so flushes the text, before Load opens the file.
        std::ofstream File( "settings.txt" );
        File << "lan_probe_addresses = {";
        for ( size_t i = 0; i < CGameSettings::MAX_LAN_PROBE_ADDRESSES + 3; ++i )
            File << " \"10.0." << i << ".0/24\"";
        File << " }\n";
    }
    CGameSettings Many;
    Many.Load();
    // An assertion that stops the test, because front() on an empty list below would be undefined
    // behaviour. The first address, made with i = 0, must be the one kept, so the cut falls on the
    // end of the list.
    ASSERT_EQ( Many.GetLanProbeAddresses().size(), CGameSettings::MAX_LAN_PROBE_ADDRESSES );
    EXPECT_EQ( Many.GetLanProbeAddresses().front(), CString( "10.0.0.0/24" ) );

    // Written after the interface settings and read back the same.
    CGameSettings Settings;
    Settings.SetLanGamePort( 2100 );
    Settings.SetLanProbeAddresses( { CString( "127.0.0.1" ), CString( "192.168.7.0/24" ) } );
    Settings.Save();
    const std::vector<std::string> Keys = TopLevelKeys( ReadText( "settings.txt" ) );
    // Guards the iterators below, which reach five keys in. The first two, last_playername and
    // avatar, are stepped over.
    ASSERT_GE( Keys.size(), 5u );
    EXPECT_EQ( std::vector<std::string>( Keys.begin() + 2, Keys.begin() + 5 ),
               ( std::vector<std::string>{ "palandry_interface_settings", "lan_game_port", "lan_probe_addresses" } ) );
    CGameSettings Again;
    Again.Load();
    EXPECT_EQ( Again.GetLanGamePort(), 2100 );
    EXPECT_EQ( Again.GetLanProbeAddresses(), Settings.GetLanProbeAddresses() );
}

// The lessons played to their end are kept by name for the next start,
// each once; a file naming too many keeps the first ones.
TEST_F( GameSettingsTest, FinishedLessonsAreKeptByNameForTheNextStart )
{
    CGameSettings Settings;
    // One name is reported twice with another between them, as when a player repeats a lesson.
    Settings.SetLessonFinished( CString( "Moving" ) );
    Settings.SetLessonFinished( CString( "Convoying" ) );
    Settings.SetLessonFinished( CString( "Moving" ) );
    Settings.Save();
    EXPECT_NE( ReadText( "settings.txt" ).find( "finished_lessons=" ), std::string::npos ) << ReadText( "settings.txt" );
    CGameSettings Again;
    Again.Load();
    EXPECT_TRUE( Again.IsLessonFinished( CString( "Moving" ) ) );
    EXPECT_TRUE( Again.IsLessonFinished( CString( "Convoying" ) ) );
    EXPECT_FALSE( Again.IsLessonFinished( CString( "Supporting" ) ) );
    {
        std::ofstream File( "settings.txt" );
        File << "finished_lessons = {";
        for ( size_t i = 0; i < CGameSettings::MAX_FINISHED_LESSONS + 3; ++i )
            File << " \"Lesson " << i << "\"";
        File << " }\n";
    }
    CGameSettings Many;
    Many.Load();
    EXPECT_TRUE( Many.IsLessonFinished( CString( "Lesson 0" ) ) );
    // Numbering starts at 0, so the lesson numbered with the maximum is the first one too many.
    // With a maximum of 10, for example, "Lesson 0" to "Lesson 9" would stay and "Lesson 10" would
    // be dropped.
    EXPECT_FALSE( Many.IsLessonFinished( CString( ( "Lesson " + std::to_string( CGameSettings::MAX_FINISHED_LESSONS ) ).c_str() ) ) );
}

TEST_F( GameSettingsTest, TheLobbysPortsAreReadBoundedAndWrittenOnlyWhereTheyDiffer )
{
    // A file without the lobby's keys keeps the defaults and writes none.
    std::ofstream( "settings.txt" ) << "last_playername = \"Anna\"\n";
    CGameSettings Plain;
    Plain.Load();
    EXPECT_EQ( Plain.GetLobbyPort(), CGameSettings::DEFAULT_LOBBY_PORT );
    EXPECT_EQ( Plain.GetLobbyGamePort(), CGameSettings::DEFAULT_LOBBY_GAME_PORT );
    Plain.Save();
    EXPECT_EQ( ReadText( "settings.txt" ).find( "lobby_" ), std::string::npos );

    // Each line read alone: the lobby's port is kept to 1..65535, the games'
    // set-up port to 1..65534 (they are played on the next one). The lobby's
    // host is a name or an address; anything else keeps this machine.
    const struct
    {
        // Each row sets one key and still checks all three values, so a key that spilled over into
        // another setting would show.
        const char* pLine;
        int nPort;
        int nGamePort;
        // Rows without a host of their own expect the default one, among them those whose host is
        // empty or holds a blank, semicolon or slash. Blanks around an address are trimmed, and
        // the key metaserver_host is not read: the value comes from lobby_host.
        const char* pHost = CGameSettings::DEFAULT_METASERVER_HOST;
    } Cases[] = {
        { "lobby_port = 2634", 2634, 1632 },
        { "lobby_port = 65535", 65535, 1632 },
        { "lobby_port = 0", 1, 1632 },
        { "lobby_port = 70000", 65535, 1632 },
        { "lobby_port = many", 1634, 1632 },
        { "lobby_game_port = 2632", 1634, 2632 },
        { "lobby_game_port = 65535", 1634, 65534 },
        { "lobby_game_port = -1", 1634, 1 },
        { "lobby_game_port = \"x\"", 1634, 1632 },
        { "lobby_host = \"lobby.example.org\"", 1634, 1632, "lobby.example.org" },
        { "lobby_host = \" 192.0.2.7 \"", 1634, 1632, "192.0.2.7" },
        { "lobby_host = \"\"", 1634, 1632 },
        { "lobby_host = \"evil host;rm\"", 1634, 1632 },
        { "lobby_host = \"lobby/1634\"", 1634, 1632 },
        { "metaserver_host = \"lobby.example.org\"", 1634, 1632 },
    };
    for ( const auto& Case : Cases )
    {
        std::ofstream( "settings.txt" ) << Case.pLine << "\n";
        CGameSettings Settings;
        Settings.Load();
        EXPECT_EQ( Settings.GetMetaserverHost(), CString( Case.pHost ) ) << Case.pLine;
        EXPECT_EQ( Settings.GetLobbyPort(), Case.nPort ) << Case.pLine;
        EXPECT_EQ( Settings.GetLobbyGamePort(), Case.nGamePort ) << Case.pLine;
    }

    // Written after the local network's keys and read back the same.
    CGameSettings Settings;
    Settings.SetLanGamePort( 2100 );
    Settings.SetLobbyPort( 2634 );
    Settings.SetLobbyGamePort( 2632 );
    EXPECT_TRUE( Settings.SetMetaserverHost( CString( "friend.example.org" ) ) );
    // A refused host changes nothing: the file read back below still names friend.example.org.
    EXPECT_FALSE( Settings.SetMetaserverHost( CString( "no such host!" ) ) );
    Settings.Save();
    const std::vector<std::string> Keys = TopLevelKeys( ReadText( "settings.txt" ) );
    ASSERT_GE( Keys.size(), 7u );
    // lan_probe_addresses is missing between the two groups because no address was set; a key is
    // left out singly, not with its group.
    EXPECT_EQ( std::vector<std::string>( Keys.begin() + 2, Keys.begin() + 7 ),
               ( std::vector<std::string>{ "palandry_interface_settings", "lan_game_port", "lobby_host", "lobby_port",
                                           "lobby_game_port" } ) );
    CGameSettings Again;
    Again.Load();
    EXPECT_EQ( Again.GetMetaserverHost(), CString( "friend.example.org" ) );
    EXPECT_EQ( Again.GetLobbyPort(), 2634 );
    EXPECT_EQ( Again.GetLobbyGamePort(), 2632 );
}

// The interface grows with the window's height from 768 lines on, so that
// at least 1024 by 768 of its units remain; a size asked for in the
// settings is held to the same bounds, written back, and read again.
TEST_F( GameSettingsTest, TheInterfaceScaleFollowsTheWindowUnlessTheSettingsAskForOne )
{
    const struct
    {
        const char* pGraphics;
        // Without a request the scale is the smaller of height / 768 and width / 1024, held to
        // 1..3. 1920 by 1080 gives 1080 / 768 = 1.40625; 1280 by 1024 is limited by its width to
        // 1.25; 7680 by 4320 would give 5.625 and stops at 3. A percentage asked for is cut to
        // what the window allows, so 300 at 2560 by 1440 becomes 1.875, and 40 is raised to 1. A
        // negative one follows the window.
        float fScale;
        // The window's size divided by the scale, with fractions dropped: 1920 / 1.40625 is
        // 1365.33 and gives 1365, and 1024 / 1.25 is 819.2 and gives 819. Below 768 lines the
        // scale stays 1, so 1280 by 720 keeps its 720 units.
        CPoint Units;
    } Cases[] = {
        { "size = { x = 1024 y = 768 }", 1.0f, { 1024, 768 } },
        { "size = { x = 1280 y = 720 }", 1.0f, { 1280, 720 } },
        { "size = { x = 1366 y = 768 }", 1.0f, { 1366, 768 } },
        { "size = { x = 1920 y = 1080 }", 1.40625f, { 1365, 768 } },
        { "size = { x = 2560 y = 1440 }", 1.875f, { 1365, 768 } },
        { "size = { x = 1280 y = 1024 }", 1.25f, { 1024, 819 } },
        { "size = { x = 7680 y = 4320 }", 3.0f, { 2560, 1440 } },
        { "size = { x = 2560 y = 1440 } interface_scale = 125", 1.25f, { 2048, 1152 } },
        { "size = { x = 2560 y = 1440 } interface_scale = 300", 1.875f, { 1365, 768 } },
        { "size = { x = 1024 y = 768 } interface_scale = 200", 1.0f, { 1024, 768 } },
        { "size = { x = 2560 y = 1440 } interface_scale = 40", 1.0f, { 2560, 1440 } },
        { "size = { x = 2560 y = 1440 } interface_scale = -5", 1.875f, { 1365, 768 } },
    };
    for ( const auto& Case : Cases )
    {
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no " << Case.pGraphics << " }\n";
        CGameSettings Settings;
        Settings.Load();
        const CGraphicsSettings& Graphics = Settings.GetGraphicsSettings();
        EXPECT_FLOAT_EQ( Graphics.GetInterfaceScale(), Case.fScale ) << Case.pGraphics;
        EXPECT_EQ( Graphics.GetInterfaceSize(), Case.Units ) << Case.pGraphics;
    }
    // Following the window writes nothing; a size asked for is kept.
    std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 2560 y = 1440 } }\n";
    CGameSettings Plain;
    Plain.Load();
    Plain.Save();
    EXPECT_EQ( ReadText( "settings.txt" ).find( "interface_scale" ), std::string::npos );
    // The settings are changed in place through the returned reference, so the next Save of Plain
    // writes the new percentage.
    Plain.GetGraphicsSettings().SetInterfaceScalePercent( 150 );
    Plain.Save();
    CGameSettings Again;
    Again.Load();
    EXPECT_EQ( Again.GetGraphicsSettings().GetInterfaceScalePercent(), 150 );
    // 150 percent lies under the 1.875 that 1440 lines allow, so it comes back uncut as 1.5.
    EXPECT_FLOAT_EQ( Again.GetGraphicsSettings().GetInterfaceScale(), 1.5f );
}
