// wexa's command line on an argument list cut from the input at NUL bytes: the parse step that
// local_main takes before the banner, never a mode.
#include "wexa/CommandLine_internal.h"

#include <cmath>
#include <cstdio>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::TArgVector args("wexa", data, size);
    const TWexaCommand cmd = ParseCommandLine(args.argc(), args.argv());
    if (!cmd.run) {
        FUZZ_CHECK(cmd.exitCode == 0 || cmd.exitCode == 1 || cmd.exitCode == 5);
        return 0;
    }
    // A run is handed on only with a mode word of the three and values in their ranges.
    FUZZ_CHECK(cmd.exitCode == 0);
    FUZZ_CHECK(cmd.mode == "analysis" || cmd.mode == "graph" || cmd.mode == "signal");
    const WexaProcessParams& p = cmd.params;
    FUZZ_CHECK(p.channel == -1 || (p.channel >= 0 && p.channel < 9));
    FUZZ_CHECK(p.inputRate >= 1 && p.inputRate < 192001);
    FUZZ_CHECK(!std::isnan(p.interval));
    FUZZ_CHECK(cmd.threshold >= 0.0f && cmd.threshold <= 1.0001f);
    FUZZ_CHECK(p.cutBegin >= 0.0f && p.cutBegin < 1e9f);
    FUZZ_CHECK(p.cutEnd >= 0.0f && p.cutEnd < 1e8f);
    FUZZ_CHECK(p.trim == -1.0f || (p.trim >= 0.0f && p.trim < 100.0f));
    FUZZ_CHECK(p.stream == nullptr || (p.stream == stdin && p.input == "-"));
    return 0;
}
