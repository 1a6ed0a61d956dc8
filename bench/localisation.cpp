// Loading the localisation table: the time per row must not grow with the
// number of rows (compare the row rates of the sizes).

#include "foundation/localisation.h"
#include "foundation/texttable.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
CString MakeTable(int nRows)
{
    std::string Text = "#FILE;CODE;ENGLISH;GERMAN\n";
    for (int i = 0; i < nRows; ++i) {
        const std::string Key = "key number " + std::to_string(i);
        Text += "gamemodel\\file" + std::to_string(i % 50) + ".cpp;" + Key + ";" + Key + " in English;" + Key +
                " auf Deutsch~" + Key + " Plural\xa3PLURAL\n";
    }
    return CString(Text.c_str());
}

void BM_LoadLocalisationTable(benchmark::State& State)
{
    const CTable Table(MakeTable(int(State.range(0))));
    for (auto _ : State) {
        CTextDatabase Db(Table);
        benchmark::DoNotOptimize(Db.GetNoOfEntries());
    }
    State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_LoadLocalisationTable)->Arg(10000)->Arg(100000)->Arg(400000)->Unit(benchmark::kMillisecond);
} // namespace
