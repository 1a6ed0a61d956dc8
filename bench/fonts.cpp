// Text: measuring a long text with advances already cached (the goal is at
// most 50 microseconds for 500 characters), wrapping it in a box, and
// drawing it into a picture.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/text/textfont.h"

namespace
{

// The font is opened on the first call and kept until the program ends, so the benchmarks share
// one object and whatever it has cached. A failed open aborts, since a reference must be returned.
platform::CTextFont& Font()
{
    static std::unique_ptr<platform::CTextFont> pFont = platform::CTextFont::Open( "Arial", 14 );
    if ( !pFont )
        std::abort();
    return *pFont;
}

std::u16string Text500()
{
    const std::u16string Words = u"The powers of Europe give their orders at the same time, and every phase is adjudicated together. ";
    std::u16string Text;
    while ( Text.size() < 500 )
        Text += Words;
    // The sentence has 98 characters: five copies give 490, a sixth 588, and the cut leaves
    // exactly 500.
    Text.resize( 500 );
    return Text;
}

void MeasureCached500( benchmark::State& State )
{
    platform::CTextFont& Font = ::Font();
    const std::u16string Text = Text500();
    // One measurement outside the timed loop, so that first-time work on these characters stays
    // out of the figure.
    Font.MeasureRun( Text );
    for ( auto _ : State )
        benchmark::DoNotOptimize( Font.MeasureRun( Text ) );
}
BENCHMARK( MeasureCached500 )->Unit( benchmark::kMicrosecond );

void WrapCached500( benchmark::State& State )
{
    platform::CTextFont& Font = ::Font();
    const std::u16string Text = Text500();
    for ( auto _ : State )
    {
        // Set afresh in each pass, so that every pass wraps at a width of 300 whatever the call
        // does to the rectangle.
        platform::TTextRect Rect { 0, 0, 300, 0 };
        benchmark::DoNotOptimize( Font.DrawText( nullptr, Text, Rect, platform::TEXT_CALCRECT | platform::TEXT_WORDBREAK, 0 ) );
    }
}
BENCHMARK( WrapCached500 )->Unit( benchmark::kMicrosecond );

void Draw500IntoPicture( benchmark::State& State )
{
    platform::CTextFont& Font = ::Font();
    const std::u16string Text = Text500();
    platform::CTextImage Image( 512, 256 );
    for ( auto _ : State )
    {
        // The clearing is timed too; without it each pass would draw over the text of the last.
        Image.Fill( 0x00FFFF99 );
        platform::TTextRect Rect { 4, 2, 508, 254 };
        benchmark::DoNotOptimize( Font.DrawText( &Image, Text, Rect, platform::TEXT_WORDBREAK | platform::TEXT_NOCLIP, 0xFF000000 ) );
    }
}
BENCHMARK( Draw500IntoPicture )->Unit( benchmark::kMicrosecond );

} // namespace
