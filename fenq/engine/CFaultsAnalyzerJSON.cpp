// The JSON form of the reasons report: the same reasons and values as the text form, from the
// same rows, as one document {"FenqReport": {...}} written by the pretty writer.

#include "fenq/engine/CFaultsAnalyzer.h"
#include "fenq/engine/CFaultsAnalyzer_internal.h"
#include "fenq/engine/CSpecPairsWriter.h"

#include <cstring>
#include <string>
#include <vector>

using namespace faults_internal;

namespace {

using TAllocator = rapidjson::Document::AllocatorType;

// Adds {"SourceValue": source, "DegradedValue": degraded[, "Units": units]} as `name`.
void PushBackPair(rapidjson::Value& values, TAllocator& allocator, const char* name,
                  rapidjson::Value source, rapidjson::Value degraded, const char* units) {
    // source and degraded come in by value and AddMember moves them into item, leaving them null,
    // as RapidJSON does with each value it takes. The literal keys are stored as pointers, while
    // units and name are copied into the allocator, so callers may pass short-lived strings for
    // those two.
    rapidjson::Value item(rapidjson::kObjectType);
    item.AddMember("SourceValue", source, allocator);
    item.AddMember("DegradedValue", degraded, allocator);
    if (units != nullptr) {
        item.AddMember("Units", rapidjson::Value(units, allocator), allocator);
    }
    values.AddMember(rapidjson::Value(name, allocator), item, allocator);
}

// StringRef keeps only the pointer, so the text GetBoolName returns has to outlive every document
// built from this value.
rapidjson::Value FlagWord(bool value) {
    return rapidjson::Value(rapidjson::StringRef(CFaultsAnalyzer::GetBoolName(value)));
}

}  // namespace

void CFaultsAnalyzer::PushBackValuesArrayItem(rapidjson::Value& values, TAllocator& allocator,
                                              const char* name, double source, double degraded,
                                              const char* units) {
    PushBackPair(values, allocator, name, CSpecPairsWriter::Number(source),
                 CSpecPairsWriter::Number(degraded), units);
}

void CFaultsAnalyzer::PushBackValuesArrayItemLong(rapidjson::Value& values, TAllocator& allocator,
                                                  const char* name, long long source,
                                                  long long degraded, const char* units) {
    // The cast selects RapidJSON's int64_t constructor; where int64_t is long, a bare long long
    // would match several integer constructors equally well and not compile.
    PushBackPair(values, allocator, name, rapidjson::Value(static_cast<int64_t>(source)),
                 rapidjson::Value(static_cast<int64_t>(degraded)), units);
}

void CFaultsAnalyzer::PushBackValuesArrayItemBool(rapidjson::Value& values, TAllocator& allocator,
                                                  const char* name, bool source, bool degraded) {
    PushBackPair(values, allocator, name, FlagWord(source), FlagWord(degraded), nullptr);
}

// Builds the body of the report from mFacts, without the "FenqReport" wrapper, which SaveFaultsTo
// adds. DeriveReportValues runs first, ahead of every read of mFacts below. Reasons and
// ValuesArray are present in every report; the other sections appear only when their facts are
// set.
rapidjson::Document CFaultsAnalyzer::AssembleDataToRJsonDoc() {
    DeriveReportValues();
    rapidjson::Document report;
    report.SetObject();
    TAllocator& allocator = report.GetAllocator();

    rapidjson::Value reasons(rapidjson::kArrayType);
    for (const TReasonLine& line : ReasonLines(mFacts)) {
        // The strings of ReasonLines live only until the loop ends, so each text is copied into
        // the allocator.
        reasons.PushBack(rapidjson::Value(line.text.c_str(), allocator), allocator);
    }
    // Keeps Reasons from being an empty array: with no applicable row it holds the single line
    // kNoReasonLine.
    if (reasons.Empty()) {
        reasons.PushBack(rapidjson::StringRef(kNoReasonLine), allocator);
    }
    report.AddMember("Reasons", reasons, allocator);

    // Despite its key, ValuesArray is a JSON object with one member per applicable row, keyed by
    // row.name. AddMember does not look for an existing key, so rows that apply together need
    // distinct names.
    rapidjson::Value values(rapidjson::kObjectType);
    ForEachValueRow(mFacts, [&values, &allocator](const TValueRow& row, double s, double t) {
        switch (row.kind) {
            case EValueKind::kReal:
                PushBackValuesArrayItem(values, allocator, row.name, s, t, row.units);
                break;
            case EValueKind::kWhole:
            case EValueKind::kSample:
                // Both kinds become JSON integers cut toward zero, so -2.7 is written as -2; they
                // differ only in the text form.
                PushBackValuesArrayItemLong(values, allocator, row.name, TruncToLong(s),
                                            TruncToLong(t), row.units);
                break;
            case EValueKind::kFlag:
                // Flags travel through the row visitor as doubles, so any nonzero value reads as
                // true. Units of a flag row are not written.
                PushBackValuesArrayItemBool(values, allocator, row.name, s != 0, t != 0);
                break;
        }
    });
    report.AddMember("ValuesArray", values, allocator);

    for (const TDistortionRow& row : dDistortionRows) {
        if (row.applies(mFacts)) {
            // Distortions sit directly in the report, beside ValuesArray. The key is referenced
            // and not copied, so the row names must outlive the document.
            report.AddMember(rapidjson::StringRef(row.name),
                             CSpecPairsWriter::Number(row.value(mFacts)), allocator);
        }
    }

    if (mFacts.pairsSet) {
        CSpecPairsWriter::SavePairsTo(&report, allocator, mFacts.sourcePairs.data(),
                                      mFacts.testPairs.data(), mFacts.pairCount);
    }

    // The outer test prevents an empty QualityResults object; with only mosSet, for example, it
    // holds MOS alone.
    if (mFacts.percentSet || mFacts.mosSet || mFacts.pesqSet) {
        rapidjson::Value results(rapidjson::kObjectType);
        if (mFacts.percentSet) {
            results.AddMember("Percent", CSpecPairsWriter::Number(mFacts.percent), allocator);
        }
        if (mFacts.mosSet) {
            results.AddMember("MOS", CSpecPairsWriter::Number(mFacts.mos), allocator);
        }
        if (mFacts.pesqSet) {
            results.AddMember("PESQ", CSpecPairsWriter::Number(mFacts.pesq), allocator);
        }
        report.AddMember("QualityResults", results, allocator);
    }

    // The echo listing, when it belongs in this report rather than after it.
    if (!mFacts.echoLists.empty()) {
        rapidjson::Value lists(rapidjson::kArrayType);
        for (const TFaultsEchoList& list : mFacts.echoLists) {
            rapidjson::Value item(rapidjson::kObjectType);
            item.AddMember("File", rapidjson::Value(list.file.c_str(), allocator), allocator);
            // This count comes from its own field, not from the length of list.listed, so the two
            // need not agree.
            item.AddMember("PeaksNumber", list.peaks, allocator);
            rapidjson::Value peaks(rapidjson::kArrayType);
            for (const TFaultsEchoPeak& peak : list.listed) {
                rapidjson::Value p(rapidjson::kObjectType);
                p.AddMember("Channel", peak.channel, allocator);
                p.AddMember("ChunkStartMs", peak.chunkStartMs, allocator);
                p.AddMember("EchoDelayMs", peak.delayMs, allocator);
                p.AddMember("EchoLevelDb", CSpecPairsWriter::Number(peak.levelDb), allocator);
                peaks.PushBack(p, allocator);
            }
            // AddMember and PushBack move their argument and leave it null, so peaks must be
            // complete before it joins item, and item before it joins lists.
            item.AddMember("Peaks", peaks, allocator);
            lists.PushBack(item, allocator);
        }
        report.AddMember("EchoListing", lists, allocator);
    }
    return report;
}

// Adds the report to a caller's document, keeping the members an object already has; a root of
// another type is replaced by an empty object. Returns 1 for a null pointer, else 0. Calling it
// twice on one document gives two FenqReport members.
int CFaultsAnalyzer::SaveFaultsTo(rapidjson::Document* document) {
    if (document == nullptr) {
        return 1;
    }
    if (!document->IsObject()) {
        document->SetObject();
    }
    const rapidjson::Document report = AssembleDataToRJsonDoc();
    // The report's nodes belong to its own allocator, which is destroyed on return, so the tree is
    // deep-copied into the document's allocator. Strings held by reference stay references in the
    // copy.
    rapidjson::Value copy(report, document->GetAllocator());
    document->AddMember("FenqReport", copy, document->GetAllocator());
    return 0;
}

bool CFaultsAnalyzer::PrepareFaultsStringJSON() {
    // Swapping with an empty vector releases the old text and its capacity up front, so a failure
    // below cannot leave an earlier report in place.
    std::vector<char>().swap(mReportText);
    rapidjson::Document document;
    document.SetObject();
    std::string text;
    // Serialise runs only if SaveFaultsTo returned 0.
    if (SaveFaultsTo(&document) != 0 || !CSpecPairsWriter::Serialise(document, text)) {
        return false;  // no report text: nothing is written
    }
    // The report's own members stay far below the block's size; a long echo listing inside it
    // is given a block large enough rather than losing the report.
    char* block = NewReportText(text.size() + 1);
    // Copies the text without a terminator; the extra byte requested above stays as NewReportText
    // left it.
    std::memcpy(block, text.data(), text.size());
    return true;
}
