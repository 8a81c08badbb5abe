/*
 * Gives the results of a run their outer form: column titles and cells for the text report, a JSON
 * document, and one tab-separated line in the summary log. Column titles come from a walk over the
 * global pContextsList, so they follow that list's order. On the JSON side, cell texts pass
 * through JsonCell into rows, and the rows then go into the document with the counts and the MOS.
 * The summary log and the report path are each compared with the files the run reads, so that an
 * input is not taken for an output.
 */
#include "wexa/AnalysisReports.h"

#include "detectors/QDetLib.h"
#include "libs/sources/common/Tools/OutputFile.h"
#include "wexa/DetectorList.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

// The dedicatedTime flag gives two leading titles here and two leading values in JsonReportRow.
// Both need the same flag, or titles and data shift against each other by one column.
std::vector<std::string> GetProcessorsList(bool average, bool names, bool dedicatedTime) {
    std::vector<std::string> list;
    if (dedicatedTime) {
        list.emplace_back("Start Time");
        list.emplace_back("End Time");
    } else {
        list.emplace_back("Time");
    }
    if (average) {
        list.emplace_back("Average");
    }
    for (const TSContextsListItem* p = pContextsList; p != nullptr; p = p->next) {
        list.emplace_back(names ? p->name : std::string(QDET_GetProcessorID(GetItemType(p))));
    }
    return list;
}

void PrintfProcessorsList(std::FILE* report, bool average, bool names) {
    // The text header has a single time column in every case, since false is passed for
    // dedicatedTime.
    const std::vector<std::string> list = GetProcessorsList(average, names, false);
    for (const std::string& text : list) {
        std::fprintf(report, "%s; ", text.c_str());
    }
    std::fputs("\n", report);
}

void OutTime(char* text, std::size_t size, double t) {
    if (text == nullptr || size == 0) {
        return;
    }
    std::snprintf(text, size, "%7.3f", t);
}

std::string to_string_with_precision(double x, int p) {
    std::ostringstream out;
    // With the fixed format the precision counts decimals, so 0.5 with p = 3 gives "0.500";
    // without it the precision would count significant digits.
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(p);
    out << x;
    return out.str();
}

Json::Value JsonCell(const std::string& text) {
    if (!text.empty()) {
        const char* begin = text.c_str();
        char* end = nullptr;
        const double v = std::strtod(begin, &end);
        // The number must end where the text ends: "3.5" becomes a real, while "3.5 dB" stays
        // text. "nan" and "inf" stay text too, because JSON has no numbers for them.
        if (end == begin + text.size() && std::isfinite(v)) {
            return Json::Value(std::atof(begin));
        }
    }
    return Json::Value(text);
}

Json::Value JsonReportRow(double start, double end, bool dedicatedTime,
                          const std::vector<std::string>& cells) {
    Json::Value row(Json::arrayValue);
    if (dedicatedTime) {
        row.append(Json::Value(start));
        row.append(Json::Value(end));
    } else {
        // An interval from 0 to 0.68 becomes the one cell "0.000 : 0.680".
        row.append(Json::Value(to_string_with_precision(start, 3) + " : " +
                               to_string_with_precision(end, 3)));
    }
    for (const std::string& cell : cells) {
        row.append(JsonCell(cell));
    }
    return row;
}

Json::Value JsonReportDocument(const std::vector<std::string>& names, const Json::Value& rows,
                               double mos, long poor, long undef, long total) {
    Json::Value header(Json::arrayValue);
    for (const std::string& name : names) {
        header.append(Json::Value(name));
    }
    Json::Value document(Json::objectValue);
    document["detector"]["names"] = header;
    // Rows that were never filled are a null value; the empty array keeps "data" an array for
    // whoever reads the document.
    document["detector"]["data"] = rows.isNull() ? Json::Value(Json::arrayValue) : rows;
    document["intervals"]["poor"] = Json::Value(static_cast<Json::Int64>(poor));
    document["intervals"]["undef"] = Json::Value(static_cast<Json::Int64>(undef));
    document["intervals"]["total"] = Json::Value(static_cast<Json::Int64>(total));
    document["mos"] = Json::Value(mos);
    return document;
}

std::string EscapedLogName(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // Where char is signed, a byte from 0x80 up is negative and would pass the test for
        // control characters; as unsigned, the bytes of a UTF-8 name stay unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void AppendSummaryLog(const std::string& input, const std::string& result,
                      const std::vector<TReadFile>& read) {
    const char* const kLog = "./wexa_report.txt";
    // This comparison has to come before the append, which would otherwise add a line to a file
    // that the run reads.
    if (const TReadFile* same = tools::FindSameFile(kLog, read)) {
        std::fprintf(stderr,
                     "Warning: the summary log '%s' is the %s '%s'; no line was appended.\n", kLog,
                     same->what, same->path.c_str());
        return;
    }
    const std::string line = EscapedLogName(input) + "\t" + result + "\n";
    if (!tools::AppendWhole(kLog, line)) {
        std::fprintf(stderr, "Warning: the summary log '%s' could not be written: %s.\n", kLog,
                     std::strerror(errno));
    }
}

bool ReportOverwritesInput(const std::string& report, const std::vector<TReadFile>& inputs) {
    if (const TReadFile* input = tools::FindSameFile(report, inputs)) {
        std::fprintf(stderr, "Refused: the report file '%s' is the %s '%s'.\n", report.c_str(),
                     input->what, input->path.c_str());
        return true;
    }
    return false;
}
