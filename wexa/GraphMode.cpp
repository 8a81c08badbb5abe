#include "wexa/GraphMode.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/CSmartSamples.h"
#include "libs/sources/common/Tools/OutputFile.h"
#include "wexa/Analysis.h"
#include "wexa/AnalysisReports.h"
#include "wexa/DetectorList.h"
#include "wexa/SettingsTool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Every end of a graph run releases the detectors and the library.
struct TGraphCleanup {
    TGraphCleanup() = default;
    // A copy would release the list and the library a second time when it is destroyed.
    TGraphCleanup(const TGraphCleanup&) = delete;
    TGraphCleanup& operator=(const TGraphCleanup&) = delete;

    ~TGraphCleanup() {
        // The processors go while the library is still up; the library itself is released last.
        ReleaseProcessors();
        QDET_ReleaseLib();
    }
};

std::string Printed(const char* format, double x) {
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // makes 317 characters, so no finite value is cut off.
    char text[400];
    std::snprintf(text, sizeof(text), format, x);
    return text;
}

std::string PrintedLong(long x) {
    char text[32];
    std::snprintf(text, sizeof(text), "%li", x);
    return text;
}

// One number of a column; in JSON a value that is not a number is null, so that the document
// stays valid.
std::string Real(double x, bool json) {
    // The text form has no such rule and keeps the C library's spelling, such as nan or inf.
    if (json && !std::isfinite(x)) {
        return "null";
    }
    return Printed("%lf", x);
}

long Flag(std::uint8_t flag) {
    // Folds any nonzero byte to 1, so the column holds just two values.
    return flag != 0 ? 1 : 0;
}

// The value of a column with its separator; quoted marks a value that JSON writes as a string.
std::string Column(const std::string& value, bool json, bool last, bool quoted = false) {
    // In text each value ends with "; ", the last one too, so last and quoted matter only in JSON.
    // There 0.500000 becomes "0.500000, " inside a row and stays bare at its end.
    if (!json) {
        return value + "; ";
    }
    std::string out = quoted ? "\"" + value + "\"" : value;
    return last ? out : out + ", ";
}

std::string DTMFValue(const TSDTMFResult& r) {
    char text[128];
    std::snprintf(text, sizeof(text), "%li.%li.%li.%li", static_cast<long>(r.count),
                  static_cast<long>(r.events[0].key), static_cast<long>(r.events[0].start),
                  static_cast<long>(r.events[0].end));
    return text;
}

// The samples that are fed: the store less its last half second.
long FedLength(CSmartSamples& store) {
    return store.GetNSamplesBeforeTail();
}

}  // namespace

std::string JsonEscape(const std::string& text) {
    std::string out;
    for (const char ch : text) {
        // Plain char may be signed; a byte of a UTF-8 sequence would then be negative, pass the
        // test below 0x20 and be escaped as a control character.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(c));
            out += code;
        } else {
            out += ch;
        }
    }
    return out;
}

// The type inside the result decides which member is read, not the type of the list item. A type
// without a case gives an empty string, which DoGraph replaces with null in JSON.
std::string FormatGraphColumn(const TSProcessorResult& result, bool json, bool last) {
    const TUDetectorResult& r = result.result;
    switch (result.type) {
        case ctSNR:
            return Column(Real(r.snr.windowSNR, json), json, last);
        case ctEchoEchoC:
            return Column(Real(r.echoEchoC.negResidualLevel, json), json, last);
        case ctEchoRec:
            return Column(Real(r.echoRec.level, json), json, last);
        case ctAmpClipping:
            return Column(Real(r.clipping.clipping, json), json, last);
        case ctEchoCorr:
            return Column(Real(r.echoCorr.correlation, json), json, last);
        case ctUnNSil:
            return Column(Real(r.unNSil.value, json), json, last);
        case ctSPDisp:
            return Column(Real(r.spDisp.spDisp, json), json, last);
        case ctTempo:
            return Column(Real(r.tempo.tempoPow, json), json, last);
        case ctClicking:
            return Column(PrintedLong(Flag(r.click.click)), json, last);
        case ctDeadAir:
            return Column(PrintedLong(Flag(r.stuck.stuck)), json, last);
        case ctVADClipping:
            return Column(Real(r.vadClipping.clipRatio, json), json, last);
        case ctFuzzy:
            return Column(Real(r.fuzzy.fillRatio, json), json, last);
        case ctFrRep:
            return Column(Real(r.frRep.repeatEnergy, json), json, last);
        case ctSmart:
            return Column(PrintedLong(r.smart.pitchClass), json, last);
        case ctDTMF:
            return Column(DTMFValue(r.dtmf), json, last, true);
        case ctEchoMono:
            // Inside the JSON string a value that is not a number stays as printed.
            return Column(
                Printed("%lf", r.echoMono.level) + " | " + Printed("%lf", r.echoMono.delay), json,
                last, true);
        case ctDTMFG:
            return Column(PrintedLong(r.dtmfG.count), json, last);
        case ctMedian:
            return Column(PrintedLong(static_cast<long>(r.median.clickedAll)), json, last);
        default:
            return std::string();
    }
}

void PrintfProcessorsListAsJson(std::FILE* report, bool average, bool names) {
    // GetProcessorsList starts with "Time" (and "Average" when asked).
    const std::vector<std::string> list = GetProcessorsList(average, names, false);
    std::string line = "    \"headers\": [\"Time\",";
    // Skips the entries that are written literally above and below: one for "Time", two when
    // "Average" is asked for. A list of Time, Average, SNR with average set therefore leaves only
    // SNR for the loop.
    std::size_t first = 1;
    if (average) {
        line += "\"Average\", ";
        first = 2;
    }
    for (std::size_t i = first; i < list.size(); ++i) {
        if (i > first) {
            line += ", ";
        }
        // Detector names come from the configuration file and may hold quotes or backslashes.
        line += "\"" + JsonEscape(list[i]) + "\"";
    }
    line += "],\n";
    std::fputs(line.c_str(), report);
}

int ProcessWave(const char* /*config*/, short* block1, short* block2, long n) {
    if (n < 1) {
        return 0;
    }
    std::vector<short> pair;
    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        if (GetItemType(item) != ctEchoCorr) {
            // This is the overload that takes a list item, not a recursive call.
            ProcessWave(item, block1, n);
            continue;
        }
        // Without a second recording the partner channel is silent.
        if (pair.empty()) {
            // Built when the first correlation detector is met and reused by later ones in the
            // same call. A block of 80 gives 160 values: even places come from block1, odd ones
            // from block2 or zero.
            pair.resize(static_cast<std::size_t>(2 * n));
            for (long i = 0; i < n; ++i) {
                pair[static_cast<std::size_t>(2 * i)] = block1[i];
                pair[static_cast<std::size_t>(2 * i + 1)] = block2 != nullptr ? block2[i] : 0;
            }
        }
        ProcessWave(item, pair.data(), 2 * n);
    }
    return 0;
}

int ProcessWave(short* block, long n) {
    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        // Here ctEchoCorr gets the block as it is, with no partner channel interleaved.
        QDET_PutSound(item->handle, block, n);
    }
    return 0;
}

int DoGraph(const std::string& report, const std::string& wave1, const std::string& wave2,
            const std::string& config, bool json) {
    if (!QDET_InitLib()) {
        std::puts("QDET_InitLib failed!");
        return 2;
    }
    const TGraphCleanup cleanup;
    // The inputs are read before the report is even checked, so that a report path given in
    // an input's place (the arguments swapped) is never opened for writing; the report reaches
    // its path only at the end of a run that has all its rows.
    CSmartSamples store1;
    if (!ReadWholeRecording(wave1, store1)) {
        std::printf("Cannot open first input file '%s'!\n", wave1.c_str());
        return 4;
    }
    const bool second = !wave2.empty();
    CSmartSamples store2;
    if (second && !ReadWholeRecording(wave2, store2)) {
        std::printf("Cannot open second input file '%s'!\n", wave2.c_str());
        return 5;
    }
    std::vector<TReadFile> read = {{"first input file", wave1}, {"configuration file", config}};
    if (second) {
        read.push_back({"second input file", wave2});
    }
    tools::COutputFile out;
    if (ReportOverwritesInput(report, read) || !out.Open(report)) {
        std::puts("Cannot open report file!");
        return 3;
    }
    if (CreateProcessors(config.c_str()) != 0) {
        std::puts("Cannot create processors!");
        return 6;
    }
    // Without a detector there is no step to walk the recording by.
    if (pContextsList == nullptr) {
        std::puts("Could not create detectors. Check WEXA configuration file.");
        return 6;
    }

    std::FILE* f = out.Get();
    if (json) {
        std::fputs("{\n", f);
        PrintfProcessorsListAsJson(f, false, true);
    } else {
        PrintfProcessorsList(f, false, true);
    }

    short* view1 = store1.GetShortSamples();
    short* view2 = second ? store2.GetShortSamples() : nullptr;
    const long r1 = store1.GetSampleRate();
    const long N1 = FedLength(store1);
    const long N2 = second ? FedLength(store2) : 0;

    const long step = CalculateMinStep(r1);
    for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
        if (ApplySettings(item, config.c_str()) != 0) {
            std::printf("Detector settings error %s (%i). Check WEXA configuration file.\n",
                        item->name.c_str(), static_cast<int>(GetItemType(item)));
            return 1;
        }
        QDET_SetSampleRate(item->handle, r1);
    }
    if (step < 1) {
        std::puts("Could not create detectors. Check WEXA configuration file.");
        return 6;
    }

    if (json) {
        std::fputs("    \"data\": [\n", f);
    }
    // The second recording's part of a block: what it has from pos on, then zeros, so that a
    // shorter recording or one at a lower rate is never read past its end.
    std::vector<short> block2(second ? static_cast<std::size_t>(step) : 0, 0);
    for (long pos = 0; N1 > 0; pos += step) {
        if (second && pos >= N2) {
            break;
        }
        const long len = pos + step <= N1 ? step : N1 - pos;
        if (second) {
            const long have = std::min(len, N2 - pos);
            std::copy(view2 + pos, view2 + pos + have, block2.begin());
            std::fill(block2.begin() + have, block2.end(), 0);
        }
        if (json) {
            std::fputs("        [", f);
        }
        std::fprintf(f, json ? "%lf, " : "%lf; ",
                     static_cast<double>(pos) / static_cast<double>(r1));
        ProcessWave(config.c_str(), view1 + pos, second ? block2.data() : nullptr, len);
        for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
            item->lastResult = QDET_GetResult(item->handle, 0);
        }
        for (TSContextsListItem* item = pContextsList; item != nullptr; item = item->next) {
            const bool last = item->next == nullptr;
            std::string column = FormatGraphColumn(item->lastResult, json, last);
            // A failed read has no type; the JSON row still needs its cell.
            if (json && column.empty()) {
                column = last ? "null" : "null, ";
            }
            std::fputs(column.c_str(), f);
        }
        const bool lastRow = pos + step >= N1 || (second && pos + step >= N2);
        if (json) {
            std::fputs(lastRow ? "]" : "],", f);
        }
        std::fputs("\n", f);
        if (pos + step >= N1) {
            break;
        }
    }
    if (json) {
        std::fputs("    ]\n}\n", f);
    }
    // A report on the console (/dev/stdout) comes after what was printed before it.
    std::fflush(stdout);
    // Every write went to one stream, whose error state the commit checks with the close.
    if (!out.Commit()) {
        std::printf("Cannot write report file '%s'!\n", report.c_str());
        return 3;
    }
    return 0;
}
