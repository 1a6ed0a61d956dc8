/*
 * Turns effect text into techniques, passes, render states and shader sources, and answers lookups
 * on the result. Load reads a file within the size limit and hands it to Parse, which walks the
 * lines once, adding to the newest technique and pass or to the open program. Parse clears the old
 * techniques first and clears again on failure, so a failed parse leaves an empty description. No
 * shader is compiled here; programs are kept as text.
 */
#include "platform/render/effectfile.h"

#include <fstream>
#include <sstream>

namespace render
{
bool RenderStateByName( const std::string& Name, ERenderState& State )
{
    for ( int i = 0; i < RS_COUNT; ++i )
        if ( Name == RenderStateName( ERenderState( i ) ) )
        {
            State = ERenderState( i );
            return true;
        }
    return false;
}

static std::string Trim( const std::string& s )
{
    // Dropping the carriage return lets files with CRLF line ends parse. For a tab, "pass P0" and
    // a carriage return, b is 1 and e is 7, so 7 characters are kept.
    const size_t b = s.find_first_not_of( " \t\r" );
    if ( b == std::string::npos )
        return std::string();
    const size_t e = s.find_last_not_of( " \t\r" );
    return s.substr( b, e - b + 1 );
}

bool CEffectDescription::Parse( const std::string& Text, std::string& Error )
{
    _Techniques.clear();
    if ( Text.size() > MAX_SIZE )
    {
        Error = "effect file too large";
        return false;
    }
    std::istringstream In( Text );
    std::string Line;
    int nLine = 0;
    // Non-null while inside a program. It points into _Techniques and stays valid because nothing
    // is pushed there until the end word resets it.
    std::string* pProgram = nullptr;
    std::string ProgramEnd;
    // Callers build Message before the clear, so it may quote names stored in the techniques.
    auto Fail = [&]( const std::string& Message ) {
        Error = "line " + std::to_string( nLine ) + ": " + Message;
        _Techniques.clear();
        return false;
    };
    while ( std::getline( In, Line ) )
    {
        ++nLine;
        const std::string t = Trim( Line );
        // Tested before comments and words, so that GLSL lines such as "#version" reach the
        // program. The line is stored untrimmed; trimming serves only to match the end word.
        if ( pProgram )
        {
            if ( t == ProgramEnd )
                pProgram = nullptr;
            else
                *pProgram += Line + "\n";
            continue;
        }
        if ( t.empty() || t[0] == '#' )
            continue;
        std::istringstream Words( t );
        std::string Word, Name;
        Words >> Word;
        if ( Word == "technique" )
        {
            if ( !( Words >> Name ) )
                return Fail( "technique without a name" );
            _Techniques.push_back( { Name, {} } );
            continue;
        }
        if ( _Techniques.empty() )
            return Fail( "'" + Word + "' outside a technique" );
        SEffectTechnique& Technique = _Techniques.back();
        if ( Word == "pass" )
        {
            Words >> Name;
            Technique.Passes.push_back( SEffectPass() );
            Technique.Passes.back().Name = Name;
            continue;
        }
        if ( Technique.Passes.empty() )
            return Fail( "'" + Word + "' outside a pass" );
        SEffectPass& Pass = Technique.Passes.back();
        if ( Word == "state" )
        {
            ERenderState State;
            long long nValue = 0;
            if ( !( Words >> Name ) || !RenderStateByName( Name, State ) )
                return Fail( "unknown render state" );
            // Read into a wider signed type so that a value out of range is seen before the cast:
            // 4294967295 passes, while 4294967296 and -1 fail.
            if ( !( Words >> nValue ) || nValue < 0 || nValue > 0xFFFFFFFFll )
                return Fail( "state without a value" );
            Pass.States.emplace_back( State, uint32_t( nValue ) );
        }
        else if ( Word == "vertex" )
        {
            pProgram = &Pass.VertexProgram;
            ProgramEnd = "endvertex";
        }
        else if ( Word == "fragment" )
        {
            pProgram = &Pass.FragmentProgram;
            ProgramEnd = "endfragment";
        }
        else
            return Fail( "unknown word '" + Word + "'" );
    }
    if ( pProgram )
        return Fail( "program not ended" );
    // Both programs of a pass need at least one line, but a technique without passes goes through.
    for ( const SEffectTechnique& Technique : _Techniques )
        for ( const SEffectPass& Pass : Technique.Passes )
            if ( Pass.VertexProgram.empty() || Pass.FragmentProgram.empty() )
                return Fail( "pass '" + Pass.Name + "' of '" + Technique.Name + "' lacks a program" );
    return true;
}

bool CEffectDescription::Load( const std::string& FileName, std::string& Error )
{
    std::ifstream In( FileName, std::ios::binary );
    if ( !In )
    {
        Error = "cannot open " + FileName;
        return false;
    }
    std::string Text;
    char Buffer[4096];
    // The last, short read fails yet still delivers bytes, hence gcount. A 5000-byte file comes as
    // 4096 and 904 bytes, then a read of 0 ends the loop.
    while ( In.read( Buffer, sizeof( Buffer ) ) || In.gcount() > 0 )
    {
        Text.append( Buffer, size_t( In.gcount() ) );
        // Checked after each chunk, so an oversized file is given up early. Parse is not reached
        // then, and techniques parsed before stay.
        if ( Text.size() > MAX_SIZE )
        {
            Error = "effect file too large";
            return false;
        }
    }
    return Parse( Text, Error );
}

bool CEffectDescription::DeclaresParameter( const std::string& Name ) const
{
    // A uniform declaration: "uniform", a type, then the name as a word.
    auto Declares = [&]( const std::string& Program ) {
        for ( size_t n = Program.find( "uniform" ); n != std::string::npos; n = Program.find( "uniform", n + 7 ) )
        {
            const size_t nEnd = Program.find( ';', n );
            const std::string Declaration = Program.substr( n, nEnd == std::string::npos ? std::string::npos : nEnd - n );
            std::istringstream Words( Declaration );
            std::string Word;
            // For the name Tint, the words "Tint", "Tint," and "Tint[4]" match, but "TintMode"
            // does not.
            while ( Words >> Word )
                if ( Word == Name || Word == Name + "," || Word.compare( 0, Name.size() + 1, Name + "[" ) == 0 )
                    return true;
        }
        return false;
    };
    for ( const SEffectTechnique& Technique : _Techniques )
        for ( const SEffectPass& Pass : Technique.Passes )
            if ( Declares( Pass.VertexProgram ) || Declares( Pass.FragmentProgram ) )
                return true;
    return false;
}

// The first of equal names wins. The pointer leads into _Techniques and goes stale at the next
// Parse.
const SEffectTechnique* CEffectDescription::FindTechnique( const std::string& Name ) const
{
    for ( const SEffectTechnique& Technique : _Techniques )
        if ( Technique.Name == Name )
            return &Technique;
    return nullptr;
}
} // namespace render
