#pragma once
// Reasons reports of fenq for the tests: collectors filled with known facts, a reader of the
// text form (reason lines, values table rows, distortion lines) and a check that a parsed JSON
// "FenqReport" object states the same reasons and values as a text report of the same facts.

#include "fenq/engine/CFaultsAnalyzer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace fenq_reports {

// Facts that match on both sides: nothing to report.
inline void FillMatching(CFaultsAnalyzer& fa) {
    fa.SetSignalsLength(8, 8);
    fa.SetInitialDelay(0.4, 0.4);
    fa.SetActivityDistortion(1.0);
    fa.SetSNRs(45, 45);
    fa.SetSrcVADPowers(-30, -25, -50);
    fa.SetCodVADPowers(-30, -25, -50);
}

// Every group of facts, with reasons of every kind.
inline void FillDegraded(CFaultsAnalyzer& fa) {
    fa.SetSignalsLength(10.0, 10.5);
    fa.SetInitialDelay(0.5, 0.3793);  // the test advances by 120.7 ms
    fa.SetFinalDelay(0.2, 0.3);
    fa.SetActivityDistortion(0.95);
    // Two band groups: every sum below is halved by the report.
    fa.AddOneBand(100, 900, 40);     // low, source above test
    fa.AddOneBand(1200, 2800, -30);  // middle, test above source
    fa.AddOneBand(3200, 3800, 70);   // high
    fa.AddOneBand(500, 1500, 32);    // half low, half middle
    fa.IncNBoundsGroups();
    fa.IncNBoundsGroups();
    fa.SetSNRs(35.5, 22.25);
    fa.SetSrcPitchType(true, 1, 120.5, 10.25, 0, 0);
    fa.SetCodPitchType(true, 1, 118, 12, 0, 0);
    fa.SetASR(60.4, 58.5);
    fa.SetSrcRMS(0.0123456, true, 0.0234567);
    fa.SetCodRMS(0.01, false, 0.02);
    fa.SetSrcEnergyExt(-20.5, -60, -3.25);
    fa.SetCodEnergyExt(-22, -58.75, -4);
    fa.SetSrcSamplesExt(-3, -32768, 32767);
    fa.SetCodSamplesExt(2, -16000, 16000);
    fa.SetClipping(0.5, 1.25);
    fa.SetCodTrim(-45.5, 120.9, 80.2);
    fa.SetSrcEcho(3, -12.5, 0.25);
    fa.SetSrcVADPowers(-25, -20, -45);
    fa.SetCodVADPowers(-26.5, -21, -40);
    fa.SetPitchDisturbance(0.3);
    fa.SetLevelsDisturbance(0.45, -0.1);
    fa.SetGenEnergyCoeff(2.5);
}

// The text, split on '\t' with empty fields kept.
inline std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

struct TTextReport {
    std::vector<std::string> reasons;            // the reason lines, or the one fallback line
    std::vector<std::vector<std::string>> rows;  // values table rows, split on tabs
    std::vector<std::string> distortions;        // the values of the distortion lines
};

inline TTextReport ReadTextReport(const std::string& text) {
    TTextReport report;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && line.rfind("Value Name", 0) != 0) {
        if (!line.empty()) {
            report.reasons.push_back(line);
        }
    }
    while (std::getline(in, line) && !line.empty()) {
        report.rows.push_back(Fields(line));
    }
    while (std::getline(in, line)) {
        if (line == CFaultsAnalyzer::kNoReasonLine) {
            report.reasons.push_back(line);
        } else if (!line.empty()) {
            // "<name> : <value>."
            const std::size_t colon = line.find(": ");
            report.distortions.push_back(line.substr(colon + 2, line.size() - colon - 3));
        }
    }
    return report;
}

inline std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

// A JSON value against the text of the same value: the same word, the same whole number, a
// null for a printed NaN or infinity, or a number within the rounding of the printed digits.
inline void ExpectSameValue(const rapidjson::Value& v, const std::string& printed) {
    const std::string text = Trimmed(printed);
    if (v.IsString()) {
        EXPECT_EQ(std::string(v.GetString()), text);
    } else if (v.IsInt64()) {
        EXPECT_EQ(std::to_string(v.GetInt64()), text);
    } else if (v.IsNull()) {
        EXPECT_TRUE(text.find("nan") != std::string::npos || text.find("inf") != std::string::npos)
            << text;
    } else {
        ASSERT_TRUE(v.IsDouble()) << text;
        const std::size_t point = text.find('.');
        const int decimals =
            point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
        const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9);
        EXPECT_NEAR(v.GetDouble(), std::strtod(text.c_str(), nullptr), tolerance) << text;
    }
}

// A "FenqReport" object against a text report of the same facts: the same reasons, the same
// values table row by row (values and units), and the same distortions.
inline void ExpectSameReport(const rapidjson::Value& report, const std::string& text) {
    const TTextReport t = ReadTextReport(text);
    ASSERT_TRUE(report.IsObject());
    ASSERT_TRUE(report.MemberCount() >= 2);
    ASSERT_STREQ(report.MemberBegin()->name.GetString(), "Reasons");
    const rapidjson::Value& reasons = report["Reasons"];
    ASSERT_TRUE(reasons.IsArray());
    ASSERT_EQ(reasons.Size(), t.reasons.size());
    for (rapidjson::SizeType i = 0; i < reasons.Size(); ++i) {
        EXPECT_EQ(std::string(reasons[i].GetString()), t.reasons[i]);
    }
    ASSERT_STREQ((report.MemberBegin() + 1)->name.GetString(), "ValuesArray");
    const rapidjson::Value& values = report["ValuesArray"];
    ASSERT_TRUE(values.IsObject());
    ASSERT_EQ(values.MemberCount(), t.rows.size());
    std::size_t row = 0;
    for (auto m = values.MemberBegin(); m != values.MemberEnd(); ++m, ++row) {
        const std::vector<std::string>& fields = t.rows[row];
        SCOPED_TRACE(m->name.GetString());
        ASSERT_GE(fields.size(), 3u);
        const rapidjson::Value& item = m->value;
        ExpectSameValue(item["SourceValue"], fields[1]);
        ExpectSameValue(item["DegradedValue"], fields[2]);
        const std::string units = fields.size() > 4 ? fields[4] : "";
        if (units.empty()) {
            EXPECT_FALSE(item.HasMember("Units"));
        } else {
            ASSERT_TRUE(item.HasMember("Units"));
            EXPECT_EQ(std::string(item["Units"].GetString()), units);
        }
    }
    std::size_t distortion = 0;
    for (auto m = report.MemberBegin() + 2; m != report.MemberEnd(); ++m) {
        const std::string name = m->name.GetString();
        if (name == "SpectrumPairs" || name == "QualityResults") {
            continue;
        }
        SCOPED_TRACE(name);
        ASSERT_LT(distortion, t.distortions.size());
        ExpectSameValue(m->value, t.distortions[distortion++]);
    }
    EXPECT_EQ(distortion, t.distortions.size());
}

// The parsed document of a JSON text (a parse failure fails the test).
inline rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse<rapidjson::kParseFullPrecisionFlag>(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError())
        << "parse error " << d.GetParseError() << " at " << d.GetErrorOffset() << " in\n"
        << text;
    return d;
}

}  // namespace fenq_reports
