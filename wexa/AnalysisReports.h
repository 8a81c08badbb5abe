#pragma once
// The outputs of a wexa analysis: the text report (a header line and one row per interval of
// semicolon-separated cells), the JSON report (the same rows, the interval counts and the
// MOS, written as one document) and the summary log "./wexa_report.txt". Times in seconds.

#include "libs/sources/common/Tools/OutputFile.h"

#include <json/json.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Header texts: "Start Time" and "End Time" with dedicatedTime, else "Time"; "Average" with
// average; then each detector's name (or its type's text ID without names), in list order.
std::vector<std::string> GetProcessorsList(bool average, bool names, bool dedicatedTime);

// The text header line: "Time; ", "Average; " and "%s; " per detector, then a line end.
void PrintfProcessorsList(std::FILE* report, bool average, bool names);

// t as "%7.3f" into text (at most size bytes with the terminating NUL).
void OutTime(char* text, std::size_t size, double t);

// x in fixed notation with p decimals.
std::string to_string_with_precision(double x, int p);

// The JSON value of a report cell: a real when the whole text reads as a finite number,
// otherwise the text.
Json::Value JsonCell(const std::string& text);

// One row of the JSON report: the interval's times (two reals with dedicatedTime, else the
// text "start : end" with three decimals each), then the cells of its values and verdict.
Json::Value JsonReportRow(double start, double end, bool dedicatedTime,
                          const std::vector<std::string>& cells);

// The JSON document: "detector" (header "names" and the rows as "data"), "intervals" (poor,
// undef, total) and "mos".
Json::Value JsonReportDocument(const std::vector<std::string>& names, const Json::Value& rows,
                               double mos, long poor, long undef, long total);

// A file that a run reads, with the words that name it in a message ("input file").
using TReadFile = tools::TNamedFile;

// Appends "input<TAB>result" to ./wexa_report.txt (the input's control characters escaped, so
// that a name cannot forge a line), unless the log is one of the files the run reads. A log
// that is skipped or cannot be written is said on standard error; the run's status stays.
void AppendSummaryLog(const std::string& input, const std::string& result,
                      const std::vector<TReadFile>& read);

// The summary line's escaped form of an input name: "\n", "\r", "\t" and "\xHH" for the
// control characters, every other byte as it is.
std::string EscapedLogName(const std::string& name);

// True when the report path names the same file as one of the files the run reads; the
// refusal is then named on standard error. A report must never replace what it measures.
bool ReportOverwritesInput(const std::string& report, const std::vector<TReadFile>& inputs);
