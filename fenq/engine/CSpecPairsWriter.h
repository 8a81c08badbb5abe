#pragma once
// Writer of the spectrum pairs (for each sub-band a reference and a test level, 0 to 100) as
// JSON, for the spectrum-pairs file and for the reasons report: {"PairsNumber": n, "Pairs":
// [{"Reference", "Test"}, ...]}. It also holds the two JSON rules fenq's documents share: a
// number that is not finite is written as null (the file stays valid JSON), and the pretty
// writer indents by four spaces. The arrays handed in stay the caller's.

#include <rapidjson/document.h>

#include <string>

class CSpecPairsWriter {
public:
    // Result codes of WriteAsJson.
    enum EResult : int {
        kWritten = 0,
        kCannotOpen = 1,
        kCannotAssemble = 2,
        kShortWrite = 3,  // fewer bytes reached the file than the text holds
    };

    // The file {"SpectrumPairs": {...}}, without a newline after the closing brace. It is
    // written whole or not at all: a failed write leaves an earlier file as it was.
    static int WriteAsJson(const char* path, const float* reference, const float* test, int n);
    // The text of that file; false when the writer refuses a value.
    static bool PairsAsJson(const float* reference, const float* test, int n, std::string& text);
    // The file's form for a comparison that gave no pairs: {"SpectrumPairs": {"PairsNumber": 0,
    // "Pairs": [], "Error": message}}, without a newline after the closing brace.
    static std::string ErrorAsJson(const std::string& message);
    // Adds "SpectrumPairs" with the pairs object to `object` (an object of the document that
    // owns `allocator`); 1 when object is null (nothing added), else 0.
    static int SavePairsTo(rapidjson::Value* object, rapidjson::Document::AllocatorType& allocator,
                           const float* reference, const float* test, int n);
    // The pairs object as a document of its own; n at most 0 (or null arrays) gives no pairs.
    static rapidjson::Document AssembleDataToRJsonDoc(const float* reference, const float* test,
                                                      int n);

    // A JSON number, or null for a NaN or an infinity.
    static rapidjson::Value Number(double value);
    // The pretty-printed text of a document; false when the writer refuses a value.
    static bool Serialise(const rapidjson::Document& document, std::string& text);
};
