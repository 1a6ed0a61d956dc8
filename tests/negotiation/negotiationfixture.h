#pragma once

// Shared helpers of the negotiation tests: the default map, lookups by name
// and writing and reading in both encodings.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

namespace negtest
{
// The default map, read once for the whole test program.
inline TStandardMap& DefaultMap()
{
    static TStandardMap* pMap = [] {
        TStandardMap* p = new TStandardMap();
        CParser Parser( new CTextLexer( CString( PALANDRY_DATA_DIR "/gfx/map/default/definition.txt" ) ),
                        CString( "UNNAMED_SESSION" ) );
        p->Read( Parser );
        return p;
    }();
    return *pMap;
}

inline TLocation* Loc( const char* pName ) { return DefaultMap().GetLocation( CString( pName ) ); }
inline TProvince* Prov( const char* pName ) { return DefaultMap().GetProvince( CString( pName ) ); }
inline TNation* Nat( const char* pName ) { return DefaultMap().GetNation( CString( pName ) ); }
inline CUnitExpression U( const char* pLocation, const char* pNation ) { return CUnitExpression( Loc( pLocation ), Nat( pNation ) ); }
inline CMoveExpression Mv( const char* pFrom, const char* pNation, const char* pTo, bool bConvoy = false )
{
    return CMoveExpression( U( pFrom, pNation ), Loc( pTo ), bConvoy );
}

inline std::string Narrow( const CString& Text ) { return std::string( Text.GetCharPtr() ); }

// Writes an object under a key into a fresh blob, in the binary or the text
// encoding.
inline CBlob WriteKeyed( int nKey, const CPersistent& Object, bool bBinary )
{
    CBlob Blob;
    {
        CWriter Writer( new CMemoryFile( &Blob, true, bBinary ? FILE_MODE_BINARY : FILE_MODE_TEXT ) );
        Writer.WriteObject( nKey, Object );
    }
    return Blob;
}

inline CBlob TextBlob( const std::string& Text )
{
    CBlob Blob;
    Blob.Append( Text.data(), static_cast<int>( Text.size() ) );
    return Blob;
}

// A parser over the blob (which must outlive it), with the map registered
// as "Map" unless none is given.
inline std::unique_ptr<CParser> MakeParser( CBlob& Blob, bool bBinary, TMap* pMap = &DefaultMap() )
{
    CFile* pFile = new CMemoryFile( &Blob, false, bBinary ? FILE_MODE_BINARY : FILE_MODE_TEXT );
    CLexer* pLexer = bBinary ? static_cast<CLexer*>( new CBinaryLexer( pFile ) ) : new CTextLexer( pFile );
    CSymbolTable Symbols;
    if ( pMap )
        Symbols.Add( CString( "Map" ), pMap );
    return std::make_unique<CParser>( pLexer, CString( "UNNAMED_SESSION" ), Symbols );
}

// Reads one keyed expression (kind = { ... }) from the blob.
inline std::unique_ptr<CExpression> ReadExpression( CBlob& Blob, bool bBinary, TMap* pMap = &DefaultMap() )
{
    auto pParser = MakeParser( Blob, bBinary, pMap );
    pParser->Advance();
    std::unique_ptr<CExpression> pExpression( CreateExpression( pParser->GetKey() ) );
    if ( pExpression )
        pParser->ReadObject( *pExpression );
    return pExpression;
}

// Reads one keyed object (key = { ... }) into the object.
inline void ReadKeyed( CBlob& Blob, bool bBinary, CPersistent& Object, TMap* pMap = &DefaultMap(), int* pErrors = nullptr )
{
    auto pParser = MakeParser( Blob, bBinary, pMap );
    pParser->Advance();
    pParser->ReadObject( Object );
    if ( pErrors )
        *pErrors = pParser->GetNoOfErrors();
}

inline std::string Text( const CBlob& Blob ) { return Narrow( Blob.ToText( false ) ); }

inline CDimension Context( int nStage, TNation* pInitiator = nullptr, int nPhase = 0 )
{
    return CDimension( TPalandryTime( 1901, nPhase ), CStage( nStage, nStage == DRAFT && !pInitiator ? Nat( "England" ) : pInitiator ),
                       CNationSet() );
}

// The rendered text of a localised text in the code's own words.
inline std::string Render( const CInternationalizedText& Text ) { return Narrow( Text.GetText( CGrammar() ) ); }
} // namespace negtest
