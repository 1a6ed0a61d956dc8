/*
 * Turns the text of a .x file into trees of SXDataObject and gives each finished top-level tree to
 * a callback. CTokenizer cuts the text into tokens; CObjectReader pulls them one at a time and
 * goes one call deeper for each nested object, so no token is ever put back. Failure travels as a
 * false result: whoever finds the fault fills Error, and the callers return at once without
 * changing it. On success Error is not touched. The text has to outlive the reader, because the
 * tokenizer holds only a reference to it.
 */
#include "map3d/xdataobjects.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace
{
// TOKEN_END is an ordinary token, not a failure; the caller decides whether the text may end
// there.
enum ETokenKind
{
    TOKEN_END,
    TOKEN_NAME,
    TOKEN_NUMBER,
    TOKEN_STRING,
    TOKEN_GUID,
    TOKEN_OPEN,
    TOKEN_CLOSE,
    TOKEN_SEPARATOR
};

struct SToken
{
    ETokenKind Kind = TOKEN_END;
    std::string Text;
};

class CTokenizer
{
public:
    explicit CTokenizer( const std::string& Text ) : _Text( Text ) {}

    // Reads one token and leaves _nPos just behind it. Only names, numbers and strings fill Text;
    // it is cleared first because callers reuse one SToken.
    bool Next( SToken& Token, std::string& Error )
    {
        SkipSpace();
        Token.Text.clear();
        if ( _nPos >= _Text.size() )
        {
            Token.Kind = TOKEN_END;
            return true;
        }
        const char c = _Text[_nPos];
        const std::size_t nStart = _nPos;
        if ( c == '{' || c == '}' )
        {
            ++_nPos;
            Token.Kind = c == '{' ? TOKEN_OPEN : TOKEN_CLOSE;
            return true;
        }
        if ( c == ';' || c == ',' )
        {
            ++_nPos;
            Token.Kind = TOKEN_SEPARATOR;
            return true;
        }
        if ( c == '"' )
        {
            const std::size_t nEnd = _Text.find( '"', _nPos + 1 );
            if ( nEnd == std::string::npos )
                return Fail( "unterminated string", Error );
            Token.Kind = TOKEN_STRING;
            // For "ab" with the opening quote at 10, nEnd is 13 and the length 13 - 10 - 1 = 2.
            // There are no escapes: the next quote ends the string.
            Token.Text = _Text.substr( _nPos + 1, nEnd - _nPos - 1 );
            _nPos = nEnd + 1;
            return true;
        }
        if ( c == '<' )
        {
            const std::size_t nEnd = _Text.find( '>', _nPos + 1 );
            if ( nEnd == std::string::npos )
                return Fail( "unterminated guid", Error );
            Token.Kind = TOKEN_GUID;
            _nPos = nEnd + 1;
            return true;
        }
        if ( std::isdigit( static_cast<unsigned char>( c ) ) || c == '-' || c == '+' || c == '.' )
        {
            // Takes a run of characters that numbers use, such as -1.5e-3, without checking their
            // order; the conversion is left to ReadObject.
            while ( _nPos < _Text.size() )
            {
                const char d = _Text[_nPos];
                if ( !( std::isdigit( static_cast<unsigned char>( d ) ) || d == '-' || d == '+' || d == '.' ||
                        d == 'e' || d == 'E' ) )
                    break;
                ++_nPos;
            }
            Token.Kind = TOKEN_NUMBER;
            Token.Text = _Text.substr( nStart, _nPos - nStart );
            return true;
        }
        if ( std::isalpha( static_cast<unsigned char>( c ) ) || c == '_' )
        {
            while ( _nPos < _Text.size() )
            {
                const char d = _Text[_nPos];
                if ( !( std::isalnum( static_cast<unsigned char>( d ) ) || d == '_' || d == '-' || d == '.' ) )
                    break;
                ++_nPos;
            }
            Token.Kind = TOKEN_NAME;
            Token.Text = _Text.substr( nStart, _nPos - nStart );
            return true;
        }
        return Fail( std::string( "unexpected character '" ) + c + "'", Error );
    }

    // Counts from the start of the text at each call; only error messages ask for it.
    int GetLine() const
    {
        int nLine = 1;
        for ( std::size_t i = 0; i < _nPos && i < _Text.size(); ++i )
            nLine += _Text[i] == '\n';
        return nLine;
    }

private:
    void SkipSpace()
    {
        while ( _nPos < _Text.size() )
        {
            const char c = _Text[_nPos];
            if ( std::isspace( static_cast<unsigned char>( c ) ) )
                ++_nPos;
            else if ( c == '#' || ( c == '/' && _nPos + 1 < _Text.size() && _Text[_nPos + 1] == '/' ) )
            {
                // Stops at the line break, which the outer loop then takes as space, so comments
                // on successive lines are skipped in one call.
                while ( _nPos < _Text.size() && _Text[_nPos] != '\n' )
                    ++_nPos;
            }
            else
                break;
        }
    }

    bool Fail( const std::string& Message, std::string& Error )
    {
        Error = "line " + std::to_string( GetLine() ) + ": " + Message;
        return false;
    }

    const std::string& _Text;
    std::size_t _nPos = 0;
};

class CObjectReader
{
public:
    explicit CObjectReader( const std::string& Text ) : _Tokens( Text ) {}

    bool Read( const std::function<void( const SXDataObject& )>& Visit, std::string& Error )
    {
        SToken Token;
        for ( ;; )
        {
            if ( !_Tokens.Next( Token, Error ) )
                return false;
            if ( Token.Kind == TOKEN_END )
                return true;
            if ( Token.Kind != TOKEN_NAME )
                return Fail( "an object expected", Error );
            // The word template is special only at the top level; within an object it would be
            // read as a child's type.
            if ( Token.Text == "template" )
            {
                if ( !SkipTemplate( Error ) )
                    return false;
                continue;
            }
            SXDataObject Object;
            Object.Type = Token.Text;
            if ( !ReadObject( Object, 0, Error ) )
                return false;
            // Object lives only for this round of the loop, so a visitor that wants to keep it has
            // to copy it.
            Visit( Object );
        }
    }

private:
    bool Fail( const std::string& Message, std::string& Error )
    {
        Error = "line " + std::to_string( _Tokens.GetLine() ) + ": " + Message;
        return false;
    }

    bool SkipTemplate( std::string& Error )
    {
        SToken Token;
        if ( !_Tokens.Next( Token, Error ) )
            return false;
        if ( Token.Kind != TOKEN_NAME )
            return Fail( "a template name expected", Error );
        if ( !_Tokens.Next( Token, Error ) )
            return false;
        if ( Token.Kind != TOKEN_OPEN )
            return Fail( "'{' expected", Error );
        int nDepth = 1;
        while ( nDepth > 0 )
        {
            if ( !_Tokens.Next( Token, Error ) )
                return false;
            if ( Token.Kind == TOKEN_END )
                return Fail( "the file ends inside a template", Error );
            nDepth += Token.Kind == TOKEN_OPEN ? 1 : Token.Kind == TOKEN_CLOSE ? -1 : 0;
        }
        return true;
    }

    // After the object's type: an optional name, "{", an optional guid,
    // then numbers, strings, separators, child objects and references up
    // to the closing "}".
    bool ReadObject( SXDataObject& Object, int nDepth, std::string& Error )
    {
        // The top level is depth 0, so depths 0 to 63 pass and a 65th level fails. The check
        // bounds the recursion, and with it the use of the call stack.
        if ( nDepth >= MAX_XDATA_DEPTH )
            return Fail( "objects nested too deeply", Error );
        SToken Token;
        if ( !_Tokens.Next( Token, Error ) )
            return false;
        if ( Token.Kind == TOKEN_NAME )
        {
            Object.Name = Token.Text;
            if ( !_Tokens.Next( Token, Error ) )
                return false;
        }
        if ( Token.Kind != TOKEN_OPEN )
            return Fail( "'{' expected after " + Object.Type, Error );
        for ( ;; )
        {
            if ( !_Tokens.Next( Token, Error ) )
                return false;
            switch ( Token.Kind )
            {
            case TOKEN_END:
                return Fail( "the file ends inside " + Object.Type, Error );
            case TOKEN_CLOSE:
                return true;
            case TOKEN_SEPARATOR:
            case TOKEN_GUID:
            case TOKEN_STRING:
                break;
            case TOKEN_NUMBER:
                // Separators leave no trace, so "2; 1.5, 3.0;;" becomes 2, 1.5, 3. Whole numbers
                // are stored as floats too, exact up to 16777216.
                Object.Data.push_back( std::strtof( Token.Text.c_str(), nullptr ) );
                break;
            case TOKEN_OPEN:
            {
                // A reference to an object by name: "{ name }".
                if ( !_Tokens.Next( Token, Error ) )
                    return false;
                // Reads on only after a name, so "{ }" passes as well as "{ name }"; anything else
                // fails at the check below.
                if ( Token.Kind == TOKEN_NAME && !_Tokens.Next( Token, Error ) )
                    return false;
                if ( Token.Kind != TOKEN_CLOSE )
                    return Fail( "'}' expected after a reference", Error );
                break;
            }
            case TOKEN_NAME:
            {
                SXDataObject Child;
                Child.Type = Token.Text;
                // The child's type is already consumed, which is the state ReadObject expects.
                // Data and Children are separate lists, so how numbers and children alternated in
                // the file is not kept.
                if ( !ReadObject( Child, nDepth + 1, Error ) )
                    return false;
                Object.Children.push_back( std::move( Child ) );
                break;
            }
            }
        }
    }

    CTokenizer _Tokens;
};
} // namespace

bool ReadXDataObjects( const std::string& Text, const std::function<void( const SXDataObject& )>& Visit,
                       std::string& Error )
{
    if ( Text.size() > MAX_XDATA_BYTES )
    {
        Error = "larger than a frame file may be";
        return false;
    }
    // "xof 0303txt 0032": the magic, the version, the text format, the float
    // size.
    if ( Text.size() < 16 || Text.compare( 0, 4, "xof " ) != 0 || Text.compare( 8, 3, "txt" ) != 0 )
    {
        Error = "not a text .x file";
        return false;
    }
    const std::string Body = Text.substr( 16 );
    CObjectReader Reader( Body );
    return Reader.Read( Visit, Error );
}

bool ReadXDataFile( const std::string& Path, const std::function<void( const SXDataObject& )>& Visit,
                    std::string& Error )
{
    std::ifstream File( Path, std::ios::binary );
    if ( !File )
    {
        Error = "cannot open " + Path;
        return false;
    }
    std::ostringstream Text;
    // An empty file yields an empty text, which the header check in ReadXDataObjects then refuses.
    Text << File.rdbuf();
    return ReadXDataObjects( Text.str(), Visit, Error );
}
