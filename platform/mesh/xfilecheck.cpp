/*
 * Walks the text of a ".x" file once, front to back, and refuses it at the first fault without
 * building any mesh data. CheckXText tests the fixed header and hands the rest to a CChecker,
 * whose Peek and Read cut it into tokens. CheckObject picks a rule by the object's kind, and the
 * rules call it again for nested objects. They share the position, the first error and the names
 * of top-level materials. Since those names are gathered on the way, a material must stand before
 * the lists that refer to it.
 */
#include "platform/mesh/xfilecheck.h"

#include "platform/mesh/xfile.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace platform
{

namespace
{

// The header: "xof ", a four-digit version, "txt " and the float size.
const std::size_t HEADER_BYTES = 16;
// Corners one face may have.
const std::uint64_t MAX_FACE_CORNERS = 64;

// TOKEN_OTHER is a single character that starts none of the other kinds, such as the '<' or '[' of
// a template. CheckUnknown passes over it, while the rules for known kinds refuse it where they
// expect a number or an object.
enum ETokenKind { TOKEN_END, TOKEN_NAME, TOKEN_NUMBER, TOKEN_STRING, TOKEN_OPEN, TOKEN_CLOSE, TOKEN_OTHER };

struct TToken
{
    ETokenKind Kind = TOKEN_END;
    // A view into the checked text, so it stays valid when the position moves on. A string keeps
    // its quotes here, and the end token has no text.
    std::string_view Text;
};

// Walks the text after the header. Commas and semicolons only separate
// values, so they are passed over; a fault stops the walk and is kept.
class CChecker
{
public:
    // Keeps only a view of the bytes, so the caller's buffer must outlive the checker.
    CChecker( const char* pData, std::size_t nSize ) : _Text( pData, nSize ) {}

    // Each round checks one whole top-level object. The error is part of the loop condition
    // because a fault leaves the position in the middle of a broken object, from where the walk
    // must not go on.
    bool CheckFile()
    {
        while ( Peek().Kind != TOKEN_END && _Error.empty() )
            CheckObject( 0, true );
        return _Error.empty();
    }
    const std::string& GetError() const { return _Error; }

private:
    // Keeps the first fault, since later ones would only follow from it. The result is always
    // false, so a check can return it directly or use it as a term in a chain of conditions.
    bool Fail( const std::string& Error )
    {
        if ( _Error.empty() )
            _Error = Error;
        return false;
    }

    // Because separators vanish here, "1;2;;" and "1 2" give the same tokens: the checks rest on
    // how many values there are, not on the punctuation between them.
    void SkipSpace()
    {
        while ( _nPos < _Text.size() )
        {
            const char c = _Text[_nPos];
            if ( std::isspace( static_cast<unsigned char>( c ) ) || c == ';' || c == ',' )
                ++_nPos;
            else if ( c == '#' || ( c == '/' && _nPos + 1 < _Text.size() && _Text[_nPos + 1] == '/' ) )
            {
                // Stops on the line break, which the next round passes over as white space.
                while ( _nPos < _Text.size() && _Text[_nPos] != '\n' )
                    ++_nPos;
            }
            else
                break;
        }
    }

    // Peek leaves the end of the token it found in _nNext, and taking the token is just moving
    // there.
    TToken Read()
    {
        TToken Token = Peek();
        _nPos = _nNext;
        return Token;
    }

    // Moves the position past blanks and comments but not past the token itself, so repeated calls
    // give the same token.
    TToken Peek()
    {
        SkipSpace();
        TToken Token;
        std::size_t n = _nPos;
        // Set before the early returns, so that a Read at the end of the text, or on a string that
        // never closes, stays in place and gives TOKEN_END again.
        _nNext = n;
        if ( n >= _Text.size() )
            return Token;
        const char c = _Text[n];
        if ( c == '{' || c == '}' )
        {
            Token.Kind = c == '{' ? TOKEN_OPEN : TOKEN_CLOSE;
            ++n;
        }
        else if ( c == '"' )
        {
            ++n;
            while ( n < _Text.size() && _Text[n] != '"' )
                ++n;
            if ( n >= _Text.size() )
                return Token;   // a string that never closes ends the file
            ++n;
            Token.Kind = TOKEN_STRING;
        }
        else if ( std::isdigit( static_cast<unsigned char>( c ) ) || c == '-' || c == '+' || c == '.' )
        {
            // Signs and letters are taken anywhere, so that "-1.5e-3" is one token. The form of
            // the number is not verified here; ReadCount makes its own stricter test.
            while ( n < _Text.size() && ( std::isalnum( static_cast<unsigned char>( _Text[n] ) ) || _Text[n] == '.' ||
                                          _Text[n] == '-' || _Text[n] == '+' ) )
                ++n;
            Token.Kind = TOKEN_NUMBER;
        }
        else if ( std::isalpha( static_cast<unsigned char>( c ) ) || c == '_' )
        {
            // A '-' or '.' may stand inside a name but not begin it: "arm-1.left" is one name,
            // while "-arm" is taken as a number.
            while ( n < _Text.size() && ( std::isalnum( static_cast<unsigned char>( _Text[n] ) ) || _Text[n] == '_' ||
                                          _Text[n] == '-' || _Text[n] == '.' ) )
                ++n;
            Token.Kind = TOKEN_NAME;
        }
        else
        {
            ++n;
            Token.Kind = TOKEN_OTHER;
        }
        Token.Text = _Text.substr( _nPos, n - _nPos );
        _nNext = n;
        return Token;
    }

    bool Expect( ETokenKind Kind, const char* pWhat )
    {
        if ( Read().Kind != Kind )
            return Fail( std::string( "expected " ) + pWhat );
        return true;
    }

    // A count or an index: digits only.
    bool ReadCount( std::uint64_t& nValue, const char* pWhat )
    {
        const TToken Token = Read();
        // Ten digits are the most a 32-bit value needs, and they keep the sum below from
        // overflowing, as it can reach 9999999999 at most. Leading zeros count towards the ten.
        if ( Token.Kind != TOKEN_NUMBER || Token.Text.size() > 10 )
            return Fail( std::string( "expected a count for " ) + pWhat );
        nValue = 0;
        for ( const char c : Token.Text )
        {
            if ( !std::isdigit( static_cast<unsigned char>( c ) ) )
                return Fail( std::string( "expected a count for " ) + pWhat );
            nValue = nValue * 10 + std::uint64_t( c - '0' );
        }
        // "4294967295" passes and "4294967296" is refused, though both have ten digits. With this
        // bound, products such as nVertices * 3 fit easily in 64 bits.
        if ( nValue > 0xFFFFFFFFu )
            return Fail( std::string( "count too large for " ) + pWhat );
        return true;
    }

    // The index must be below nLimit, so with a limit of 0 none passes: a mesh without vertices
    // cannot have a face, because a face needs at least one corner.
    bool ReadIndex( std::uint64_t nLimit, const char* pWhat )
    {
        std::uint64_t nIndex = 0;
        if ( !ReadCount( nIndex, pWhat ) )
            return false;
        if ( nIndex >= nLimit )
            return Fail( std::string( pWhat ) + " index out of range" );
        return true;
    }

    // Ends at the first token that is no number, so a count of billions in a short file costs no
    // more than the tokens really there, and nothing is stored.
    bool ReadNumbers( std::uint64_t nCount, const char* pWhat )
    {
        for ( std::uint64_t i = 0; i < nCount; ++i )
            if ( Read().Kind != TOKEN_NUMBER )
                return Fail( std::string( "missing numbers in " ) + pWhat );
        return true;
    }

    // Whether the next tokens open an object: "Kind {" or "Kind Name {".
    bool AtObject()
    {
        // Looking ahead takes up to three tokens, so the position is saved and put back. _nNext is
        // left stale, which does not matter because Read calls Peek first.
        const std::size_t nStart = _nPos;
        bool bObject = false;
        if ( Read().Kind == TOKEN_NAME )
        {
            ETokenKind Next = Read().Kind;
            if ( Next == TOKEN_NAME || Next == TOKEN_NUMBER )
                Next = Read().Kind;
            bObject = Next == TOKEN_OPEN;
        }
        _nPos = nStart;
        return bObject;
    }

    // The rest of an object whose own data is not checked (a template, or an
    // object of a kind not known here): its values are passed over, but the
    // objects nested in it are checked as anywhere else, since the mesh
    // library reads them wherever they stand.
    bool CheckUnknown( int nDepth )
    {
        for ( ;; )
        {
            const TToken Token = Peek();
            if ( Token.Kind == TOKEN_END )
                return Fail( "file ends inside an object" );
            if ( Token.Kind == TOKEN_CLOSE )
            {
                Read();
                return true;
            }
            // A plain word among the values is no object: "FLOAT x;" in a template gives two names
            // without a brace after them, and both are passed over like numbers.
            if ( Token.Kind == TOKEN_NAME && AtObject() )
            {
                if ( !CheckObject( nDepth + 1, false ) )
                    return false;
                continue;
            }
            Read();
            // A reference or a group of values.
            if ( Token.Kind == TOKEN_OPEN )
            {
                // This recursion does not go through CheckObject, so it needs its own depth test.
                if ( nDepth + 1 > MAX_XFRAME_DEPTH )
                    return Fail( "objects nested too deeply" );
                if ( !CheckUnknown( nDepth + 1 ) )
                    return false;
            }
        }
    }

    // The nested objects up to the object's closing brace.
    bool CheckChildren( int nDepth )
    {
        for ( ;; )
        {
            // Stray values are not passed over as in CheckUnknown: a number here goes to
            // CheckObject and fails there.
            const TToken Token = Peek();
            if ( Token.Kind == TOKEN_CLOSE )
            {
                Read();
                return true;
            }
            if ( Token.Kind == TOKEN_END )
                return Fail( "file ends inside an object" );
            if ( !CheckObject( nDepth + 1, false ) )
                return false;
        }
    }

    // "Kind [Name] { ... }", or a reference "{ Name }".
    bool CheckObject( int nDepth, bool bTopLevel )
    {
        // Top-level objects have depth 0, so an object at depth 256 still passes and one at 257
        // fails. The limit also bounds how deep these functions call each other.
        if ( nDepth > MAX_XFRAME_DEPTH )
            return Fail( "objects nested too deeply" );
        TToken Kind = Read();
        if ( Kind.Kind == TOKEN_OPEN )
        {
            // A reference names an object of the file.
            Read();
            // The name is not looked up here; only CheckMaterialList compares its references with
            // the known names.
            return Expect( TOKEN_CLOSE, "the end of a reference" );
        }
        if ( Kind.Kind != TOKEN_NAME )
            return Fail( "expected an object" );
        // A name may also begin with a digit.
        std::string_view Name;
        if ( const ETokenKind NameKind = Peek().Kind; NameKind == TOKEN_NAME || NameKind == TOKEN_NUMBER )
            Name = Read().Text;
        if ( !Expect( TOKEN_OPEN, "an opening brace" ) )
            return false;
        const std::string_view Type = Kind.Text;
        if ( Type == "template" )
            return CheckUnknown( nDepth );
        if ( Type == "Frame" )
            return CheckChildren( nDepth );
        if ( Type == "FrameTransformMatrix" )
            return ReadNumbers( 16, "a frame matrix" ) && Expect( TOKEN_CLOSE, "the end of a frame matrix" );
        if ( Type == "Mesh" )
            return CheckMesh( nDepth );
        if ( Type == "Material" )
        {
            // Only these names can be used by a material list. A named material nested in another
            // object is checked but not recorded, so a reference to it is refused.
            if ( bTopLevel && !Name.empty() )
                _Materials.insert( std::string( Name ) );
            // Four diffuse, three specular and three emissive values and the power make 11. Nested
            // objects, such as the one naming a texture, may follow.
            return ReadNumbers( 11, "a material" ) && CheckChildren( nDepth );
        }
        if ( Type == "AnimTicksPerSecond" )
            return ReadNumbers( 1, "the tick rate" ) && Expect( TOKEN_CLOSE, "the end of the tick rate" );
        if ( Type == "AnimationKey" )
            return CheckAnimationKey();
        if ( Type == "AnimationSet" || Type == "Animation" )
            return CheckChildren( nDepth );
        return CheckUnknown( nDepth );
    }

    // Starts after the opening brace. Vertices and faces come first because the other parts are
    // measured against them. Those parts are checked here and not in CheckObject, which knows
    // neither the vertex count nor the faces.
    bool CheckMesh( int nDepth )
    {
        std::uint64_t nVertices = 0, nFaces = 0;
        if ( !ReadCount( nVertices, "the vertices" ) || !ReadNumbers( nVertices * 3, "the vertices" ) ||
             !ReadCount( nFaces, "the faces" ) )
            return false;
        // The corner count of each face in file order, kept for CheckNormals.
        std::vector<std::uint64_t> Corners;
        for ( std::uint64_t f = 0; f < nFaces; ++f )
        {
            std::uint64_t nCorners = 0;
            if ( !ReadCount( nCorners, "a face" ) )
                return false;
            if ( nCorners < 1 || nCorners > MAX_FACE_CORNERS )
                return Fail( "a face with too many or no corners" );
            for ( std::uint64_t c = 0; c < nCorners; ++c )
                if ( !ReadIndex( nVertices, "vertex" ) )
                    return false;
            // Grows with the faces the file really holds, never with a count.
            Corners.push_back( nCorners );
        }
        for ( ;; )
        {
            const TToken Token = Peek();
            if ( Token.Kind == TOKEN_CLOSE )
            {
                Read();
                return true;
            }
            // A reference is handled by CheckObject; stray values and the end of the text also go
            // there and fail.
            if ( Token.Kind != TOKEN_NAME )
            {
                if ( !CheckObject( nDepth + 1, false ) )
                    return false;
                continue;
            }
            const std::string_view Type = Token.Text;
            if ( Type != "MeshNormals" && Type != "MeshTextureCoords" && Type != "MeshMaterialList" &&
                 Type != "SkinWeights" && Type != "MeshVertexColors" && Type != "VertexDuplicationIndices" )
            {
                if ( !CheckObject( nDepth + 1, false ) )
                    return false;
                continue;
            }
            Read();
            if ( const ETokenKind NameKind = Peek().Kind; NameKind == TOKEN_NAME || NameKind == TOKEN_NUMBER )
                Read();
            if ( !Expect( TOKEN_OPEN, "an opening brace" ) )
                return false;
            bool bGood = true;
            if ( Type == "MeshNormals" )
                bGood = CheckNormals( Corners );
            else if ( Type == "MeshTextureCoords" )
            {
                // Fail gives false, so a wrong count both records the fault and stops the chain. A
                // mesh of 4 vertices needs the count 4 and then 8 numbers, two for each vertex.
                std::uint64_t nCoords = 0;
                bGood = ReadCount( nCoords, "the texture coordinates" ) &&
                        ( nCoords == nVertices || Fail( "texture coordinates for other vertices" ) ) &&
                        ReadNumbers( nCoords * 2, "the texture coordinates" ) && Expect( TOKEN_CLOSE, "the end of the texture coordinates" );
            }
            else if ( Type == "MeshMaterialList" )
                bGood = CheckMaterialList( nFaces, nDepth + 1 );
            else if ( Type == "SkinWeights" )
            {
                // All the indices come first, then a weight for each, then the 16 numbers of the
                // bone's matrix: 3 weights mean 3 indices followed by 19 numbers.
                std::uint64_t nWeights = 0;
                bGood = Expect( TOKEN_STRING, "the bone's name" ) && ReadCount( nWeights, "the skin weights" );
                for ( std::uint64_t i = 0; bGood && i < nWeights; ++i )
                    bGood = ReadIndex( nVertices, "skin vertex" );
                bGood = bGood && ReadNumbers( nWeights + 16, "the skin weights" ) && Expect( TOKEN_CLOSE, "the end of the skin weights" );
            }
            else if ( Type == "MeshVertexColors" )
            {
                // The count need not equal the vertex count, since each entry carries its own
                // vertex index before its four numbers.
                std::uint64_t nColours = 0;
                bGood = ReadCount( nColours, "the vertex colours" );
                for ( std::uint64_t i = 0; bGood && i < nColours; ++i )
                    bGood = ReadIndex( nVertices, "coloured vertex" ) && ReadNumbers( 4, "the vertex colours" );
                bGood = bGood && Expect( TOKEN_CLOSE, "the end of the vertex colours" );
            }
            else
            {
                std::uint64_t nIndices = 0, nOriginal = 0;
                bGood = ReadCount( nIndices, "the duplication indices" ) && ReadCount( nOriginal, "the duplication indices" );
                for ( std::uint64_t i = 0; bGood && i < nIndices; ++i )
                    bGood = ReadIndex( nVertices, "duplicated vertex" );
                bGood = bGood && Expect( TOKEN_CLOSE, "the end of the duplication indices" );
            }
            if ( !bGood )
                return false;
        }
    }

    // Normals, and for every face of the mesh a face of as many normals.
    bool CheckNormals( const std::vector<std::uint64_t>& Corners )
    {
        std::uint64_t nNormals = 0, nFaces = 0;
        if ( !ReadCount( nNormals, "the normals" ) || !ReadNumbers( nNormals * 3, "the normals" ) ||
             !ReadCount( nFaces, "the normal faces" ) )
            return false;
        // Faces are matched by position: mesh faces of 3 and 4 corners need normal faces of 3 and
        // 4 corners in that order. The indices may differ from the mesh's, as they point into the
        // normals, whose number is free.
        if ( nFaces != Corners.size() )
            return Fail( "normals for other faces" );
        for ( const std::uint64_t nMeshCorners : Corners )
        {
            std::uint64_t nCorners = 0;
            if ( !ReadCount( nCorners, "a normal face" ) )
                return false;
            if ( nCorners != nMeshCorners )
                return Fail( "a normal face of other corners" );
            for ( std::uint64_t c = 0; c < nCorners; ++c )
                if ( !ReadIndex( nNormals, "normal" ) )
                    return false;
        }
        return Expect( TOKEN_CLOSE, "the end of the normals" );
    }

    // The materials, a material for each face, and as many materials as
    // counted, each given or named.
    bool CheckMaterialList( std::uint64_t nMeshFaces, int nDepth )
    {
        std::uint64_t nMaterials = 0, nFaces = 0;
        if ( !ReadCount( nMaterials, "the materials" ) || !ReadCount( nFaces, "the material faces" ) )
            return false;
        if ( nMaterials == 0 )
            return Fail( "a material list without materials" );
        // Fewer entries than the mesh has faces are accepted; more are not.
        if ( nFaces > nMeshFaces )
            return Fail( "materials for faces the mesh does not have" );
        for ( std::uint64_t f = 0; f < nFaces; ++f )
            if ( !ReadIndex( nMaterials, "material" ) )
                return false;
        // Counts materials written out in the list and references alike, so a list that announces
        // 2 passes with one of each. Other nested objects are checked but not counted.
        std::uint64_t nGiven = 0;
        for ( ;; )
        {
            const TToken Token = Peek();
            if ( Token.Kind == TOKEN_CLOSE )
            {
                Read();
                break;
            }
            if ( Token.Kind == TOKEN_OPEN )
            {
                Read();
                const TToken Reference = Read();
                if ( ( Reference.Kind != TOKEN_NAME && Reference.Kind != TOKEN_NUMBER ) || !_Materials.count( std::string( Reference.Text ) ) )
                    return Fail( "a material list names a material the file does not have" );
                if ( !Expect( TOKEN_CLOSE, "the end of a reference" ) )
                    return false;
                ++nGiven;
                continue;
            }
            if ( Token.Kind == TOKEN_NAME && Token.Text == "Material" )
                ++nGiven;
            if ( !CheckObject( nDepth + 1, false ) )
                return false;
        }
        if ( nGiven != nMaterials )
            return Fail( "a material list without the materials it counts" );
        return true;
    }

    bool CheckAnimationKey()
    {
        std::uint64_t nType = 0, nKeys = 0;
        if ( !ReadCount( nType, "the key type" ) || !ReadCount( nKeys, "the keys" ) )
            return false;
        // Values per key, by key type: type 0 takes four, types 1 and 2 take three, type 4 takes
        // sixteen. The entry for type 3 only fills the gap; the test below refuses that type, and
        // those above 4, before the table is used.
        static const std::uint64_t VALUES[] = { 4, 3, 3, 0, 16 };
        if ( nType > 4 || nType == 3 )
            return Fail( "an unknown kind of animation key" );
        for ( std::uint64_t k = 0; k < nKeys; ++k )
        {
            // The time is read as a count, so one with a sign or a fraction is refused. For type 1
            // the key "160;3;1;1;1;;" passes, while a value count of 4 in it fails.
            std::uint64_t nTime = 0, nValues = 0;
            if ( !ReadCount( nTime, "a key's time" ) || !ReadCount( nValues, "a key's values" ) )
                return false;
            if ( nValues != VALUES[nType] )
                return Fail( "an animation key of the wrong size" );
            if ( !ReadNumbers( nValues, "an animation key" ) )
                return false;
        }
        return Expect( TOKEN_CLOSE, "the end of the animation keys" );
    }

    std::string_view _Text;
    std::size_t _nPos = 0;
    // End of the token found by the last Peek; it means nothing once _nPos has been changed in
    // another way.
    std::size_t _nNext = 0;
    // Filled by CheckObject and looked up by CheckMaterialList.
    std::set<std::string> _Materials;
    std::string _Error;
};

} // namespace

bool CheckXText( const char* pData, std::size_t nSize, std::string& Error )
{
    // The size is tested first, so the comparisons up to offset 15 stay within the buffer. "xof
    // 0303txt 0032" is an accepted header; the four version digits at offset 4 are not compared.
    if ( nSize < HEADER_BYTES || std::memcmp( pData, "xof ", 4 ) != 0 )
    {
        Error = "not a mesh file";
        return false;
    }
    if ( std::memcmp( pData + 8, "txt ", 4 ) != 0 )
    {
        Error = "only the text form of mesh files is read";
        return false;
    }
    if ( std::memcmp( pData + 12, "0032", 4 ) != 0 && std::memcmp( pData + 12, "0064", 4 ) != 0 )
    {
        Error = "unknown float size";
        return false;
    }
    // Both float sizes take the same walk, because in the text form a number is the same token
    // whatever its size.
    CChecker Checker( pData + HEADER_BYTES, nSize - HEADER_BYTES );
    if ( Checker.CheckFile() )
        return true;
    Error = Checker.GetError();
    return false;
}

} // namespace platform
