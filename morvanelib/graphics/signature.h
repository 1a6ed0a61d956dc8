#ifndef MORVANE_GRAPHICS_SIGNATURE_H
#define MORVANE_GRAPHICS_SIGNATURE_H

#include <cstdint>

// FNV-1a over the bytes of plain values: what tells a kept picture that
// what it shows has changed.
class CSignature
{
public:
    template <class T> void Add( const T& Value )
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>( &Value );
        for ( unsigned i = 0; i < sizeof( T ); ++i )
            _nHash = ( _nHash ^ p[i] ) * 1099511628211ull;
    }
    uint64_t Get() const { return _nHash; }

private:
    uint64_t _nHash = 14695981039346656037ull;
};

#endif
