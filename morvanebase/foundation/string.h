#ifndef MORVANE_FOUNDATION_STRING_H
#define MORVANE_FOUNDATION_STRING_H

// CString: the engine's one text type. The value is a sequence of 16-bit
// UTF-16 code units; an 8-bit copy is made on request for 8-bit interfaces.

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef char16_t TCHAR;
typedef std::u16string _tstring;

class CInternationalizedText;

class CString
{
public:
    CString();
    CString( const char* pText );                  // bytes up to the first zero, each widened
    CString( const char* pText, int nLength );     // exactly nLength bytes, zeros included
    CString( const TCHAR* pText );                 // units up to the first zero unit
    CString( const TCHAR* pText, int nLength );    // exactly nLength units, zeros included
    CString( const wchar_t* pText );               // wide literal; each unit keeps its low 16 bits
    explicit CString( int nValue );                // decimal digits
    explicit CString( unsigned int nValue );       // decimal digits
    explicit CString( float fValue );              // "%g", three-digit exponent
    explicit CString( double fValue );             // same form as the float constructor
    explicit CString( TCHAR Unit );                // a text of that one unit
    explicit CString( wchar_t Unit );              // a text of that one unit (low 16 bits)
    explicit CString( char Unit );                 // a text of that one byte, widened
    CString( const CString& Other );
    CString( CString&& Other ) noexcept : _str( std::move( Other._str ) ) {}
    CString& operator=( const CString& Other );
    CString& operator=( CString&& Other ) noexcept
    {
        if ( this != &Other )
            _str = std::move( Other._str );
        return *this;
    }
    ~CString() = default;
    // The value becomes exactly nLength units (zeros included); the text's
    // storage is reused where it has room.
    CString& Assign( const TCHAR* pText, int nLength );

    // Access
    const TCHAR* GetTCharPtr() const { return _str.c_str(); }
    const char* GetCharPtr() const;
    int GetLength() const { return static_cast<int>( _str.size() ); }
    bool IsEmpty() const { return _str.empty(); }
    TCHAR& operator[]( int index );
    TCHAR operator[]( int index ) const;
    TCHAR GetAt( int index ) const;
    unsigned int GetHash() const;

    // Comparison and concatenation
    bool operator==( const CString& Other ) const
    {
        const std::size_t nLength = _str.size();
        if ( nLength != Other._str.size() )
            return false;
        const TCHAR* pLeft = _str.data();
        const TCHAR* pRight = Other._str.data();
        for ( std::size_t i = 0; i < nLength; ++i )
            if ( pLeft[i] != pRight[i] )
                return false;
        return true;
    }
    bool operator!=( const CString& Other ) const;
    bool operator<( const CString& Other ) const;
    CString operator+( const CString& Other ) const;
    CString& operator+=( const CString& Other );

    // Search, cutting and change
    int Find( TCHAR Unit, int nStartPos = 0 ) const;
    int FindString( const CString& Text, int nStartPos = 0 ) const;
    int ReverseFind( TCHAR Unit, int nEndPos = -1 ) const;
    int FindOutside( TCHAR Separator, int nStartPos, const CString& Opening, const CString& Closing ) const;
    CString SubString( int nStartPos, int nEndPos ) const;
    CString Trim() const;
    std::vector<CString> Split( TCHAR Separator ) const;
    std::vector<CString> SplitOutside( TCHAR Separator, const CString& Opening, const CString& Closing ) const;
    void Replace( TCHAR From, TCHAR To );

    // Numbers
    int ToInt() const;
    float ToFloat() const;
    double ToDouble() const;

    // Localisation: called on the context (the asking source file's path)
    // with the text key; gives the localised text of that key.
    CInternationalizedText Localise( const CString& Key ) const;

private:
    // 8-bit copy behind GetCharPtr, made when first asked for.
    mutable std::unique_ptr<std::string> _pNarrow;
    _tstring _str;                 // the value
};

CString operator+( const char* pLeft, const CString& Right );

// 8-bit stream: writes GetCharPtr of the text.
std::ostream& operator<<( std::ostream& Stream, const CString& Text );
// Wide stream: writes the units up to the first zero unit.
std::wostream& operator<<( std::wostream& Stream, const CString& Text );

// The one shared empty text.
const CString& GetEmptyString();

template <>
struct std::hash<CString>
{
    std::size_t operator()( const CString& Text ) const noexcept { return Text.GetHash(); }
};

#endif
