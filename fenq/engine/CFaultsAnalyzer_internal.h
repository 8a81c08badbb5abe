#pragma once
// The rows that the text and the JSON reasons reports are both made from: the reason lines
// (condition, header, sentence format, values), the values table (condition, text row, JSON
// name, units, type, value of each recording) and the distribution distortions. Each report
// walks the same rows, so both forms state the same reasons under the same conditions.

#include "fenq/engine/CFaultsAnalyzer.h"

#include <cstddef>
#include <string>
#include <vector>

namespace faults_internal {

struct TTwoValues {
    double first;
    double second;
};

// One line of a reason block. The rows of a block that apply are written together; the text
// form closes each written block with an empty line.
struct TReasonRow {
    int block;
    bool (*applies)(const TFaultsFacts&);
    const char* header;    // a line of its own before the sentence, or null
    const char* sentence;  // printf format of one or two values, or null
    TTwoValues (*values)(const TFaultsFacts&);
    bool whole;  // the sentence prints the first value as a whole number ("%6li")
};

constexpr std::size_t kReasonRowCount = 21;
extern const TReasonRow dReasonRows[kReasonRowCount];

struct TReasonLine {
    int block;
    std::string text;
};

// The lines of the reason rows that apply, in order (headers included); empty: no reason.
std::vector<TReasonLine> ReasonLines(const TFaultsFacts& facts);

// How a value of the table is written: a number; a whole number truncated toward zero (text
// "%6li", JSON integer); a 16-bit sample (text "%i", JSON integer); a flag (the words "true"
// and "false" in both forms).
enum class EValueKind { kReal, kWhole, kSample, kFlag };

struct TValueRow {
    bool (*applies)(const TFaultsFacts&);
    const char* textRow;  // printf format of the source and the degraded value
    const char* name;     // JSON member of "ValuesArray"
    const char* units;    // JSON "Units", or null
    EValueKind kind;
    double (*value)(const TFaultsSignalFacts&);
};

constexpr std::size_t kValueRowCount = 25;
extern const TValueRow dValueRows[kValueRowCount];

// visit(row, source value, degraded value) for every value row that applies, in order.
template <class TVisit>
void ForEachValueRow(const TFaultsFacts& facts, TVisit&& visit) {
    for (const TValueRow& row : dValueRows) {
        if (row.applies(facts)) {
            visit(row, row.value(facts.source), row.value(facts.test));
        }
    }
}

// A whole-file distortion, written after the values table when it applies.
struct TDistortionRow {
    bool (*applies)(const TFaultsFacts&);
    const char* textRow;  // printf format of the value
    const char* name;     // JSON member of "FenqReport"
    double (*value)(const TFaultsFacts&);
};

constexpr std::size_t kDistortionRowCount = 4;
extern const TDistortionRow dDistortionRows[kDistortionRowCount];

// printf onto the end of a string, however long the text comes out.
__attribute__((format(printf, 2, 3))) void Appendf(std::string& out, const char* format, ...);

// A value printed as a whole number: truncated toward zero and held inside long (NaN is 0).
long TruncToLong(double v);

}  // namespace faults_internal
