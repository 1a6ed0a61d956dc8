/*
 * Turns keyword text into a tree of blocks and offers ways to search it. CReader cuts the text
 * into tokens and builds nested TBlock objects by recursion. Find and Get look at the direct
 * children of a block, while Collect searches the whole tree. Utf8 prepares 8-bit text for
 * printing in test messages.
 */
#ifndef PALANDRY_TESTS_TEXT_GUIFILES_H
#define PALANDRY_TESTS_TEXT_GUIFILES_H

// The interface's definition files read as plain blocks of keys, for the
// tests that check what the files set up (fonts, boxes, pictures).

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace guifiles
{

inline std::filesystem::path Interface()
{
    return std::filesystem::path( PALANDRY_DATA_DIR ) / "interface";
}

inline std::string ReadFile( const std::filesystem::path& File )
{
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string.
    std::ifstream In( File, std::ios::binary );
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// A block of the keyword format: its keys with their values (a value that
// is a block keeps its block), in order.
struct TBlock
{
    // Value stays empty when the value is a block, whose contents are then in Children.
    std::string Key, Value;
    std::vector<TBlock> Children;
    const TBlock* Find( const std::string& Name ) const
    {
        // With repeated keys the first one wins. The pointer refers into Children and is valid
        // only while that list is unchanged.
        for ( const TBlock& Child : Children )
            if ( Child.Key == Name )
                return &Child;
        return nullptr;
    }
    std::string Get( const std::string& Name ) const
    {
        const TBlock* pChild = Find( Name );
        // An absent key and a key holding a block both give an empty string; Find tells them
        // apart.
        return pChild ? pChild->Value : std::string();
    }
    int GetInt( const std::string& Name ) const
    {
        const std::string Value = Get( Name );
        // Base 0 takes the number's prefix into account: 0x10 reads as 16 and 010 as 8. Text that
        // is no number makes stoi throw.
        return Value.empty() ? 0 : std::stoi( Value, nullptr, 0 );
    }
};

class CReader
{
public:
    explicit CReader( std::string Text ) : _Text( std::move( Text ) ) {}
    TBlock ReadAll()
    {
        TBlock Root;
        ReadInto( Root );
        return Root;
    }

private:
    // Returns the next token, or an empty string at the end of the text. Quoted tokens keep their
    // quotes, so an empty quoted value is not mistaken for the end.
    std::string Next()
    {
        // A token handed back by ReadInto comes out first, and the swap empties the slot. Only one
        // token can be held.
        if ( !_Pushed.empty() )
        {
            std::string Token;
            Token.swap( _Pushed );
            return Token;
        }
        while ( _n < _Text.size() )
        {
            const char c = _Text[_n];
            if ( c == '#' )
                while ( _n < _Text.size() && _Text[_n] != '\n' )
                    ++_n;
            else if ( std::isspace( static_cast<unsigned char>( c ) ) )
                ++_n;
            else
                break;
        }
        if ( _n >= _Text.size() )
            return std::string();
        if ( _Text[_n] == '"' )
        {
            const size_t nEnd = _Text.find( '"', _n + 1 );
            std::string Token = _Text.substr( _n, nEnd - _n + 1 );
            _n = nEnd + 1;
            return Token;
        }
        if ( _Text[_n] == '{' || _Text[_n] == '}' || _Text[_n] == '=' )
            return std::string( 1, _Text[_n++] );
        // A bare word ends at white space, a brace or an equals sign, so a=b gives three tokens. A
        // # inside a word belongs to it.
        const size_t nStart = _n;
        while ( _n < _Text.size() && !std::isspace( static_cast<unsigned char>( _Text[_n] ) ) && _Text[_n] != '{' &&
                _Text[_n] != '}' && _Text[_n] != '=' )
            ++_n;
        return _Text.substr( nStart, _n - nStart );
    }
    void ReadInto( TBlock& Block )
    {
        // The closing brace is consumed here, so the caller goes on right after the nested block.
        for ( std::string Key = Next(); !Key.empty() && Key != "}"; Key = Next() )
        {
            TBlock Child;
            Child.Key = Key;
            // Blocks of bare values ("{ 0.0 -0.9 0.0 }") have no keys.
            const std::string Equals = Next();
            if ( Equals == "}" )
                return;
            if ( Equals != "=" )
            {
                // The token was not an equals sign, so it may be the next key and is handed back.
                // In { 0.0 -0.9 0.0 } each number is tried as a key and dropped, and the brace
                // after the last one ends the block without children.
                _Pushed = Equals;
                continue;
            }
            const std::string Value = Next();
            if ( Value == "{" )
                ReadInto( Child );
            else
                Child.Value = Value.size() >= 2 && Value.front() == '"' ? Value.substr( 1, Value.size() - 2 ) : Value;
            Block.Children.push_back( Child );
        }
    }
    std::string _Text;
    size_t _n = 0;
    std::string _Pushed;
};

inline void Collect( const TBlock& Block, const std::string& Keyword, std::vector<const TBlock*>& Found )
{
    // Visits a block before its contents, so matches come in file order, nested ones included.
    // Found points into the tree, which must outlive it.
    for ( const TBlock& Child : Block.Children )
    {
        if ( Child.Key == Keyword )
            Found.push_back( &Child );
        Collect( Child, Keyword, Found );
    }
}

// 8-bit text (one byte, or one unit below 256, a character) in UTF-8, for
// messages.
template <class TText>
std::string Utf8( const TText& Text )
{
    std::string Out;
    for ( auto Unit : Text )
    {
        // The mask undoes the sign extension of a signed char. For example 0xE9 is above 0x7F and
        // becomes the two bytes 0xC3 and 0xA9.
        const unsigned int c = static_cast<unsigned int>( Unit ) & 0xFF;
        if ( c < 0x80 )
            Out += char( c );
        else
        {
            Out += char( 0xC0 | ( c >> 6 ) );
            Out += char( 0x80 | ( c & 0x3F ) );
        }
    }
    return Out;
}

} // namespace guifiles

#endif
