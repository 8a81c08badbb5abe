#pragma once
// The graph mode of wexa: feeds the configured detectors a recording block by block at its own
// rate (the smallest frame size of the detectors) and writes, after each block, its start time
// (s) and one value per detector, as text rows or as a JSON document. A second recording may
// be fed in parallel; the correlation echo detector takes the two as the channels of one
// signal. Messages go to standard output.

#include "detectors/DetectorsTypes.h"

#include <cstdio>
#include <string>

// Exit status: 0, 1 (detector settings), 2 (library), 3 (report), 4 (first input), 5 (second
// input), 6 (detectors not created); json selects the JSON graph report.
int DoGraph(const std::string& report, const std::string& wave1, const std::string& wave2,
            const std::string& config, bool json);

// Feeds one block of n samples to every detector, timed; EchoCorr takes block1 and block2 (or
// zeros without it) interleaved. The first argument is not used.
int ProcessWave(const char* config, short* block1, short* block2, long n);

// Feeds one block to every detector, without timing.
int ProcessWave(short* block, long n);

// The JSON header line: '    "headers": ["Time",' then "Average" when asked and the names
// (or type IDs), then '],' and a line end.
void PrintfProcessorsListAsJson(std::FILE* report, bool average, bool names);

// A detector's graph column: its main value in the text form ("%lf; " and the like) or the
// JSON form (", " after it unless last; the DTMF and EchoMono values quoted). Nothing for a
// type above 17.
std::string FormatGraphColumn(const TSProcessorResult& result, bool json, bool last);

// text as the body of a JSON string: '"', '\' and control characters escaped.
std::string JsonEscape(const std::string& text);
