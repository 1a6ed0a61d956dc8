// mapgen: writes the default map from the fact table of the board.
//
//     mapgen [fact table] [data folder]
//
// The fact table defaults to the one kept with this tool
// (tools/facts/europe-map.txt), the data folder to the project's "data".
//
// The fact table has one record a line, fields separated by tabs:
//     nation   <name> <home provinces, space separated>
//     province <code> <full name> <sea|coast|inland> <supply centre: yes|no>
//     location <name> <province> <army|fleet> <neighbouring locations>
//     unit     <army|fleet> <location> <nation>
// Lines that begin with "#" and empty lines are skipped.
//
// It writes, below the data folder (default "data"):
//     gfx/map/default/definition.txt       the board
//     gfx/map/default/setup.txt            the marker file of a map folder
//     gfx/map/default/variant_standard.txt the starting position
// and replaces, in interface/text.csv, the rows of the map's and the
// nations' screen names (every other row is kept).
//
// The board is checked before anything is written: every name known,
// neighbourhood mutual, location kinds matching their province and their
// neighbours, units standing on locations of their kind.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// One "nation" record. Read fills this struct, like the three below, from a braced list in field
// order, so reordering the members would shift values between them, and the compiler would not
// object where the types agree.
struct SNation
{
    std::string _Name;
    // Province codes, each of which Check requires to be a known province with a supply centre.
    // WriteVariant later makes the nation the owner of each.
    std::vector<std::string> _Homes;
};

struct SProvince
{
    std::string _Code;
    std::string _FullName;
    // Kept as the raw word of the table. Check compares it with "sea", "inland" and "coast", and a
    // province with any other word fails there.
    std::string _Kind;
    // Set by a "yes" in the table or by EXTRA_SUPPLY_CENTERS; Read settles both before anyone
    // looks at the flag.
    bool _bSupplyCenter = false;
};

// A place where one kind of unit can stand. A coast province has at least two of these, one for
// armies and one for fleets, and more if its coast is split.
struct SLocation
{
    std::string _Name;
    std::string _Province;
    bool _bFleet = false;
    // Location names, not province codes. Each link is stored at both ends, and Check holds the
    // two ends to agree.
    std::vector<std::string> _Neighbours;
};

struct SUnit
{
    bool _bFleet = false;
    std::string _Location;
    std::string _Nation;
};

// Corrections of the fact table, applied after reading it.
// Norway is one of the 34 supply centres of the board; the table marks it no.
const char* const EXTRA_SUPPLY_CENTERS[] = { "nwy" };

// First column of the rows this tool owns in text.csv. WriteTexts drops old rows by comparing this
// text exactly and writes the new ones with it, so after a change here the rows under the former
// text would be kept as foreign ones. The doubled backslash is a single one in the file.
const char* const CONTEXT_MAP = "gamemodel\\map.cpp";
const char* const CONTEXT_NATION = "gamemodel\\nation.cpp";

// Empty pieces between separators are kept, but one after a final separator is not: "a,,b" split
// at commas gives three pieces, "a,b," only two. A record whose last field is empty therefore
// comes out one field short, and Read refuses it.
std::vector<std::string> Split( const std::string& Text, char Separator )
{
    std::vector<std::string> Pieces;
    std::string Piece;
    std::istringstream Stream( Text );
    while ( std::getline( Stream, Piece, Separator ) )
        Pieces.push_back( Piece );
    return Pieces;
}

// Runs of blanks count as one separator and blanks at the ends vanish, so no empty word can arise,
// unlike in Split.
std::vector<std::string> Words( const std::string& Text )
{
    std::vector<std::string> Result;
    std::istringstream Stream( Text );
    std::string Word;
    while ( Stream >> Word )
        Result.push_back( Word );
    return Result;
}

// The whole board in memory, filled by Read and only read afterwards. Records refer to each other
// by name, and the Find methods resolve these by a linear search that returns the first match or
// null. The pointers go into the vectors, so adding a record could leave them dangling.
struct SBoard
{
    std::vector<SNation> _Nations;
    std::vector<SProvince> _Provinces;
    std::vector<SLocation> _Locations;
    std::vector<SUnit> _Units;

    const SProvince* FindProvince( const std::string& Code ) const
    {
        for ( const SProvince& Province : _Provinces )
            if ( Province._Code == Code )
                return &Province;
        return nullptr;
    }
    const SLocation* FindLocation( const std::string& Name ) const
    {
        for ( const SLocation& Location : _Locations )
            if ( Location._Name == Name )
                return &Location;
        return nullptr;
    }
    const SNation* FindNation( const std::string& Name ) const
    {
        for ( const SNation& Nation : _Nations )
            if ( Nation._Name == Name )
                return &Nation;
        return nullptr;
    }
};

// Appends the records to Board and stops at the first one it cannot read, leaving Board partly
// filled; the caller must not use it after false. Names are not resolved here, so records may come
// in any order and refer to later ones.
bool Read( const std::string& File, SBoard& Board )
{
    std::ifstream Stream( File );
    if ( !Stream )
    {
        std::cerr << "cannot open " << File << "\n";
        return false;
    }
    std::string Line;
    int nLine = 0;
    while ( std::getline( Stream, Line ) )
    {
        ++nLine;
        // Lets a table with Windows line ends work where getline leaves the carriage return in
        // place; otherwise it would stick to the last field and "yes" would not match.
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        if ( Line.empty() || Line[ 0 ] == '#' )
            continue;
        // The line is not empty, so Split returns at least one piece and Fields[ 0 ] exists.
        std::vector<std::string> Fields = Split( Line, '\t' );
        const std::string& Kind = Fields[ 0 ];
        // The field count includes the record's kind. A known kind with a wrong count falls
        // through to the error below, just like an unknown kind. Only the exact words "fleet" and
        // "yes" set a flag; any other word means army or no supply centre.
        if ( Kind == "nation" && Fields.size() == 3 )
            Board._Nations.push_back( { Fields[ 1 ], Words( Fields[ 2 ] ) } );
        else if ( Kind == "province" && Fields.size() == 5 )
            Board._Provinces.push_back( { Fields[ 1 ], Fields[ 2 ], Fields[ 3 ], Fields[ 4 ] == "yes" } );
        else if ( Kind == "location" && Fields.size() == 5 )
            Board._Locations.push_back( { Fields[ 1 ], Fields[ 2 ], Fields[ 3 ] == "fleet", Words( Fields[ 4 ] ) } );
        else if ( Kind == "unit" && Fields.size() == 4 )
            Board._Units.push_back( { Fields[ 1 ] == "fleet", Fields[ 2 ], Fields[ 3 ] } );
        else
        {
            std::cerr << File << ":" << nLine << ": cannot read the record\n";
            return false;
        }
    }
    // Has to wait until all provinces are read, and has to precede Check, which refuses a home
    // province without a supply centre. A code that the table lacks changes nothing.
    for ( const char* pCode : EXTRA_SUPPLY_CENTERS )
        for ( SProvince& Province : Board._Provinces )
            if ( Province._Code == pCode )
                Province._bSupplyCenter = true;
    return true;
}

// Goes through the whole board and reports each problem it finds rather than stopping at the
// first, so one run shows all there is to correct. The writers rely on a true result: they follow
// names without testing them again.
bool Check( const SBoard& Board )
{
    bool bOk = true;
    // Captures bOk by reference, so a single call anywhere below turns the result to false for
    // good.
    auto Fail = [ & ]( const std::string& Text ) {
        std::cerr << Text << "\n";
        bOk = false;
    };
    // The limits are inclusive: 7 nations, 95 provinces and 127 locations still pass.
    if ( Board._Nations.size() > 7 )
        Fail( "more than seven nations" );
    if ( Board._Provinces.size() > 95 )
        Fail( "more than 95 provinces" );
    if ( Board._Locations.size() > 127 )
        Fail( "more than 127 locations" );
    for ( const SNation& Nation : Board._Nations )
        for ( const std::string& Home : Nation._Homes )
        {
            const SProvince* pHome = Board.FindProvince( Home );
            if ( !pHome )
                Fail( "unknown home province " + Home );
            else if ( !pHome->_bSupplyCenter )
                Fail( "home province " + Home + " is no supply centre" );
        }
    for ( const SProvince& Province : Board._Provinces )
    {
        // Only the presence of each kind matters, not the number: a coast province with one army
        // and two fleet locations passes. A province without locations leaves both flags false and
        // fails whatever its kind.
        bool bArmy = false, bFleet = false;
        for ( const SLocation& Location : Board._Locations )
            if ( Location._Province == Province._Code )
                ( Location._bFleet ? bFleet : bArmy ) = true;
        bool bExpected = ( Province._Kind == "sea" && bFleet && !bArmy ) ||
                         ( Province._Kind == "inland" && bArmy && !bFleet ) ||
                         ( Province._Kind == "coast" && bArmy && bFleet );
        if ( !bExpected )
            Fail( "locations of " + Province._Code + " do not match its kind " + Province._Kind );
    }
    for ( const SLocation& Location : Board._Locations )
    {
        if ( !Board.FindProvince( Location._Province ) )
            Fail( "unknown province " + Location._Province + " of " + Location._Name );
        for ( const std::string& Name : Location._Neighbours )
        {
            const SLocation* pNeighbour = Board.FindLocation( Name );
            if ( !pNeighbour )
            {
                Fail( "unknown neighbour " + Name + " of " + Location._Name );
                // The tests below use the pointer, which is null here.
                continue;
            }
            // The neighbour must list this location exactly once, so a name repeated in its list
            // fails as well as a missing one. If A lists B but B does not list A, the error
            // appears when A is visited; B has nothing to report.
            if ( std::count( pNeighbour->_Neighbours.begin(), pNeighbour->_Neighbours.end(), Location._Name ) != 1 )
                Fail( Location._Name + " and " + Name + " are not mutual neighbours" );
            // Armies and fleets thus form two separate networks, with no link from one to the
            // other.
            if ( pNeighbour->_bFleet != Location._bFleet )
                Fail( Location._Name + " and " + Name + " are of different kinds" );
        }
    }
    for ( const SUnit& Unit : Board._Units )
    {
        const SLocation* pLocation = Board.FindLocation( Unit._Location );
        // The null test comes first, so an unknown location gives the same message as one of the
        // wrong kind.
        if ( !pLocation || pLocation->_bFleet != Unit._bFleet )
            Fail( "unit at " + Unit._Location + " does not fit its location" );
        if ( !Board.FindNation( Unit._Nation ) )
            Fail( "unit of unknown nation " + Unit._Nation );
    }
    return bOk;
}

std::string Quoted( const std::string& Text )
{
    return "\"" + Text + "\"";
}

// A split coast shows its coast; every other location shows its province.
std::string LocationScreenName( const SLocation& Location )
{
    // The suffix is what follows as many characters as the province code has. With province "abc",
    // "abc_nc" gives "_nc" and is shown under its own name, while "abc" gives an empty suffix and
    // is shown as "abc". The size test keeps substr from throwing when the name is shorter than
    // the code.
    std::string Suffix = Location._Name.size() > Location._Province.size()
                             ? Location._Name.substr( Location._Province.size() )
                             : std::string();
    return ( Suffix == "_nc" || Suffix == "_sc" || Suffix == "_ec" ) ? Location._Name : Location._Province;
}

// Any suffix other than the first two gives "east coast", so the caller must pass one of the three
// that LocationScreenName recognises.
std::string CoastText( const std::string& Suffix )
{
    if ( Suffix == "_nc" )
        return "north coast";
    if ( Suffix == "_sc" )
        return "south coast";
    return "east coast";
}

// Writes the blocks in the order of the fact table. The counts at the top come from the same
// vectors as the blocks, so they agree with what follows.
void WriteDefinition( const SBoard& Board, std::ostream& Out )
{
    int nSupplyCenters = 0;
    for ( const SProvince& Province : Board._Provinces )
        nSupplyCenters += Province._bSupplyCenter ? 1 : 0;

    Out << "# The default map: Europe. Generated by tools/mapgen from the fact table of the board.\n";
    Out << "noOfNations = " << Board._Nations.size() << "\n";
    Out << "noOfSupplyCenters = " << nSupplyCenters << "\n";
    Out << "noOfProvinces = " << Board._Provinces.size() << "\n";
    Out << "noOfLocations = " << Board._Locations.size() << "\n";

    Out << "locations = {\n";
    for ( const SLocation& Location : Board._Locations )
    {
        Out << "    location = {\n";
        Out << "        name = " << Quoted( Location._Name ) << "\n";
        Out << "        province = " << Quoted( Location._Province ) << "\n";
        // The map file says "navy" where the fact table says "fleet".
        Out << "        unit = " << ( Location._bFleet ? "navy" : "army" ) << "\n";
        Out << "        neighbors = {";
        for ( const std::string& Name : Location._Neighbours )
            Out << " " << Quoted( Name );
        Out << " }\n";
        // The screen names here and in the provinces block are keys, not readable text. WriteTexts
        // writes a row for each of them, so both must go by LocationScreenName.
        Out << "        screenname = " << Quoted( LocationScreenName( Location ) ) << "\n";
        Out << "    }\n";
    }
    Out << "}\n";

    Out << "provinces = {\n";
    for ( const SProvince& Province : Board._Provinces )
        Out << "    province = { name = " << Quoted( Province._Code ) << " screenname = " << Quoted( Province._Code )
            << " }\n";
    Out << "}\n";

    Out << "nations = {\n";
    for ( const SNation& Nation : Board._Nations )
    {
        Out << "    nation = {\n";
        Out << "        name = " << Quoted( Nation._Name ) << "\n";
        Out << "        provinces = {";
        for ( const std::string& Home : Nation._Homes )
            Out << " " << Quoted( Home );
        Out << " }\n";
        Out << "    }\n";
    }
    Out << "}\n";

    Out << "supply_centers = {\n";
    for ( const SProvince& Province : Board._Provinces )
        if ( Province._bSupplyCenter )
            Out << "    " << Quoted( Province._Code ) << "\n";
    Out << "}\n";
}

// A presence does not name the kind of unit: the location implies it, since Check has matched the
// two. The starting owners are derived from the home provinces, not from where the units stand.
void WriteVariant( const SBoard& Board, std::ostream& Out )
{
    Out << "# The standard starting position of the default map. Generated by tools/mapgen.\n";
    Out << "presences = {\n";
    for ( const SUnit& Unit : Board._Units )
        Out << "    presence = { location = " << Quoted( Unit._Location ) << " nation = " << Quoted( Unit._Nation )
            << " }\n";
    Out << "}\n";
    Out << "owners = {\n";
    for ( const SNation& Nation : Board._Nations )
        for ( const std::string& Home : Nation._Homes )
            Out << "    owner = { supply_center = " << Quoted( Home ) << " nation = " << Quoted( Nation._Name )
                << " }\n";
    Out << "}\n";
}

// Gives the six columns of the header that WriteTexts puts in: context, key and four languages.
std::string TextRow( const char* pContext, const std::string& Key, const std::string& English )
{
    // Other languages repeat the English text until they are translated.
    return std::string( pContext ) + ";" + Key + ";" + English + ";" + English + ";" + English + ";" + English;
}

// Reads the old table, drops the rows of the two contexts, adds fresh ones and writes everything
// back. Because the old rows go first, repeated runs do not pile up duplicates. A file that does
// not exist yet reads as empty and gets just the header and the new rows.
bool WriteTexts( const SBoard& Board, const std::filesystem::path& File )
{
    // The inner block closes the input before the same file is opened for writing, which empties
    // it; all rows to keep must be in memory by then.
    std::vector<std::string> Kept;
    {
        std::ifstream In( File );
        std::string Line;
        while ( std::getline( In, Line ) )
        {
            if ( !Line.empty() && Line.back() == '\r' )
                Line.pop_back();
            // Without a semicolon, find returns npos and the whole line becomes the context, so
            // such a line, or an empty one, is kept.
            std::string Context = Line.substr( 0, Line.find( ';' ) );
            if ( Context == CONTEXT_MAP || Context == CONTEXT_NATION )
                continue;
            Kept.push_back( Line );
        }
    }
    // rfind with position 0 tests whether the line starts with the text. The header must be in
    // place before the sort below, which leaves the first element alone.
    if ( Kept.empty() || Kept[ 0 ].rfind( "#FILE", 0 ) != 0 )
        Kept.insert( Kept.begin(), "#FILE;CODE;ENGLISH;GERMAN;FRENCH;SWEDISH" );

    std::vector<std::string> Rows;
    for ( const SProvince& Province : Board._Provinces )
        Rows.push_back( TextRow( CONTEXT_MAP, Province._Code, Province._FullName ) );
    for ( const SLocation& Location : Board._Locations )
    {
        // Passes only split coasts. A location shown under its province needs no row of its own,
        // as the province's row above serves it. What remains has one of the three coast suffixes,
        // which CoastText depends on.
        if ( LocationScreenName( Location ) != Location._Name || Location._Name == Location._Province )
            continue;
        // Not null, because Check has refused any location with an unknown province.
        const SProvince* pProvince = Board.FindProvince( Location._Province );
        std::string Suffix = Location._Name.substr( Location._Province.size() );
        // For example, location "abc_sc" of a province with full name "Abcland" gets the text
        // "Abcland (south coast)" under the key "abc_sc".
        Rows.push_back( TextRow( CONTEXT_MAP, Location._Name, pProvince->_FullName + " (" + CoastText( Suffix ) + ")" ) );
    }
    for ( const SNation& Nation : Board._Nations )
        Rows.push_back( TextRow( CONTEXT_NATION, Nation._Name, Nation._Name ) );

    std::vector<std::string> All = Kept;
    All.insert( All.end(), Rows.begin(), Rows.end() );
    // Sorts whole rows below the header, kept and new together, so the result does not depend on
    // the order of the old file or of the fact table.
    std::sort( All.begin() + 1, All.end() );
    std::ofstream Out( File, std::ios::binary );
    for ( const std::string& Line : All )
        Out << Line << "\n";
    return static_cast<bool>( Out );
}
}

// Returns 0 on success or help, 1 if the table cannot be read, fails the check or the text table
// cannot be written, and 2 for too many arguments.
int main( int argc, char** argv )
{
    // The two folder macros have to expand to string literals, since they are joined here with the
    // neighbouring literals at compile time.
    const std::string Usage = "usage: mapgen [fact table] [data folder]\n"
                              "  writes the default map and its screen names from the fact table\n"
                              "  fact table  default " PALANDRY_SOURCE_DIR "/tools/facts/europe-map.txt\n"
                              "  data folder default " PALANDRY_DATA_DIR "\n";
    // Runs before the argument count is tested, so a request for help is answered wherever it
    // stands and however many arguments there are.
    for ( int i = 1; i < argc; ++i )
        if ( std::string( argv[ i ] ) == "-h" || std::string( argv[ i ] ) == "--help" )
        {
            std::cout << Usage;
            return 0;
        }
    // argc counts the program name too, so 3 means both optional arguments were given.
    if ( argc > 3 )
    {
        std::cerr << Usage;
        return 2;
    }
    const std::string Facts = argc > 1 ? argv[ 1 ] : PALANDRY_SOURCE_DIR "/tools/facts/europe-map.txt";
    std::filesystem::path Data = argc > 2 ? argv[ 2 ] : PALANDRY_DATA_DIR;
    SBoard Board;
    if ( !Read( Facts, Board ) )
    {
        std::cerr << "cannot read the fact table " << Facts << "\n" << Usage;
        return 1;
    }
    // Nothing has been created or opened for writing up to here, so a board that fails leaves the
    // data folder as it was.
    if ( !Check( Board ) )
        return 1;

    std::filesystem::path Folder = Data / "gfx" / "map" / "default";
    // An ofstream does not create missing folders, so these must exist before the files are
    // opened. Folders already there are no error; a real failure throws.
    std::filesystem::create_directories( Folder );
    std::filesystem::create_directories( Data / "interface" );
    {
        // Binary mode keeps "\n" as it is on Windows too, so the output is the same on each
        // platform. The block closes the file before the next step.
        std::ofstream Out( Folder / "definition.txt", std::ios::binary );
        WriteDefinition( Board, Out );
    }
    {
        std::ofstream Out( Folder / "setup.txt", std::ios::binary );
        Out << "# A map folder holds this file; nothing is read from it.\n";
    }
    {
        std::ofstream Out( Folder / "variant_standard.txt", std::ios::binary );
        WriteVariant( Board, Out );
    }
    if ( !WriteTexts( Board, Data / "interface" / "text.csv" ) )
    {
        std::cerr << "cannot write the text table\n";
        return 1;
    }
    std::cout << "wrote " << Board._Provinces.size() << " provinces, " << Board._Locations.size() << " locations, "
              << Board._Nations.size() << " nations, " << Board._Units.size() << " units to " << Folder << "\n";
    return 0;
}
