/*
 * Checks ParseWave on WAV files built in memory. One test feeds it a playable 16-bit mono tone,
 * bare and with a foreign chunk in front; the other runs a table of damaged or unsupported files
 * that must be refused. Both cut and patch a valid file at fixed byte offsets, so they rely on the
 * builder writing a 12-byte RIFF header and then a "fmt " chunk with 16 bytes of content.
 */
#include <gtest/gtest.h>

#include "platform/sound/wavefile.h"
#include "wavebuilder.h"

using namespace testwave;

TEST( WaveFileTest, PlayablePcmIsAccepted )
{
    const std::vector<uint8_t> File = Sine( 22050, 440, 0.1 );
    TWaveData Wave;
    ASSERT_TRUE( ParseWave( File.data(), File.size(), Wave ) );
    EXPECT_EQ( Wave.nChannels, 1 );
    EXPECT_EQ( Wave.nRate, 22050 );
    EXPECT_EQ( Wave.nBits, 16 );
    EXPECT_EQ( Wave.GetFrameCount(), 2205 );

    // Unknown chunks and odd-sized ones (with their pad byte) are passed over.
    std::vector<uint8_t> WithExtra( File.begin(), File.begin() + 12 );
    // The chunk takes 8 + 3 + 1 = 12 bytes. A parser that steps by the stated size of 3 lands on
    // the pad byte and misses "fmt ".
    PutTag( WithExtra, "LIST" );
    Put32( WithExtra, 3 );
    WithExtra.insert( WithExtra.end(), { 'a', 'b', 'c', 0 } );
    WithExtra.insert( WithExtra.end(), File.begin() + 12, File.end() );
    ASSERT_TRUE( ParseWave( WithExtra.data(), WithExtra.size(), Wave ) );
    EXPECT_EQ( Wave.GetFrameCount(), 2205 );
}

TEST( WaveFileTest, MalformedAndUnplayableFilesAreRefused )
{
    const std::vector<uint8_t> Good = Sine( 22050, 440, 0.01 );
    // Changes one field of the default format, so each such case has a single cause.
    auto Formatted = []( auto Change ) {
        TFormat Format;
        Change( Format );
        return Build( Format, std::vector<uint8_t>( 64, 0 ) );
    };
    std::vector<std::vector<uint8_t>> Bad = {
        {},
        std::vector<uint8_t>( Good.begin(), Good.begin() + 11 ),
        std::vector<uint8_t>( Good.begin(), Good.begin() + 30 ),          // cut inside "fmt "
        std::vector<uint8_t>( Good.begin(), Good.end() - 10 ),            // data longer than the file
        Formatted( []( TFormat& f ) { f.nTag = 3; } ),                    // floating point
        Formatted( []( TFormat& f ) { f.nTag = 2; } ),                    // compressed
        Formatted( []( TFormat& f ) { f.nBits = 24; } ),
        Formatted( []( TFormat& f ) { f.nChannels = 3; } ),
        Formatted( []( TFormat& f ) { f.nChannels = 0; } ),
        Formatted( []( TFormat& f ) { f.nRate = 0; } ),
        Formatted( []( TFormat& f ) { f.nBlockAlign = 7; } ),
        Build( TFormat(), {} ),                                           // no sample frame
        Build( TFormat(), { 1 } ),                                        // half a frame
    };
    std::vector<uint8_t> NotWave = Good;
    std::memcpy( NotWave.data() + 8, "AVI ", 4 );
    Bad.push_back( NotWave );
    std::vector<uint8_t> HugeChunk = Good;
    std::memset( HugeChunk.data() + 16, 0xFF, 4 );                        // "fmt " size 4 GiB
    Bad.push_back( HugeChunk );
    // A "fmt " chunk of 14 bytes: bytes 34 and 35, the bits per sample, are left out.
    std::vector<uint8_t> ShortFormat( Good.begin(), Good.begin() + 12 );
    PutTag( ShortFormat, "fmt " );
    Put32( ShortFormat, 14 );
    ShortFormat.insert( ShortFormat.end(), Good.begin() + 20, Good.begin() + 34 );
    ShortFormat.insert( ShortFormat.end(), Good.begin() + 36, Good.end() );
    Bad.push_back( ShortFormat );

    for ( size_t i = 0; i < Bad.size(); ++i )
    {
        // A new Wave for each case, so samples found in it can only come from this call.
        TWaveData Wave;
        EXPECT_FALSE( ParseWave( Bad[i].data(), Bad[i].size(), Wave ) ) << "case " << i;
        EXPECT_TRUE( Wave.Samples.empty() ) << "case " << i;
    }
}
