/*
 * Turns two arrays of levels into a JSON tree, the tree into text and the text into a file.
 * FillPairs builds the tree inside a temporary document, and SavePairsTo hangs a copy of it in the
 * caller's document. PairsAsJson adds the serialising step and WriteAsJson the file. ErrorAsJson
 * takes the same route with null arrays, so both forms share one layout. No state is kept between
 * calls.
 */
#include "fenq/engine/CSpecPairsWriter.h"

#include "libs/sources/common/Tools/OutputFile.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr unsigned kIndent = 4;

void FillPairs(rapidjson::Value& object, rapidjson::Document::AllocatorType& allocator,
               const float* reference, const float* test, int n) {
    // Without arrays there are no pairs to count.
    const int count = reference != nullptr && test != nullptr ? n : 0;
    object.AddMember("PairsNumber", count, allocator);
    rapidjson::Value pairs(rapidjson::kArrayType);
    for (int i = 0; i < count; ++i) {
        rapidjson::Value pair(rapidjson::kObjectType);
        pair.AddMember("Reference", CSpecPairsWriter::Number(reference[i]), allocator);
        pair.AddMember("Test", CSpecPairsWriter::Number(test[i]), allocator);
        // PushBack moves the pair into the array and leaves it null, so each pass needs a fresh
        // object.
        pairs.PushBack(pair, allocator);
    }
    object.AddMember("Pairs", pairs, allocator);
}

}  // namespace

rapidjson::Value CSpecPairsWriter::Number(double value) {
    rapidjson::Value v;  // null
    // The writer with its default flags refuses a NaN or an infinity, which would make Serialise
    // fail for the whole document.
    if (std::isfinite(value)) {
        v.SetDouble(value);
    }
    return v;
}

bool CSpecPairsWriter::Serialise(const rapidjson::Document& document, std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', kIndent);
    if (!document.Accept(writer)) {
        return false;
    }
    text.assign(buffer.GetString(), buffer.GetSize());
    return true;
}

rapidjson::Document CSpecPairsWriter::AssembleDataToRJsonDoc(const float* reference,
                                                             const float* test, int n) {
    rapidjson::Document document;
    document.SetObject();
    FillPairs(document, document.GetAllocator(), reference, test, n);
    return document;
}

int CSpecPairsWriter::SavePairsTo(rapidjson::Value* object,
                                  rapidjson::Document::AllocatorType& allocator,
                                  const float* reference, const float* test, int n) {
    if (object == nullptr) {
        return 1;
    }
    const rapidjson::Document pairs = AssembleDataToRJsonDoc(reference, test, n);
    // The tree in `pairs` lives in that document's own allocator and dies on return, so it is
    // deep-copied into the caller's allocator first.
    rapidjson::Value copy(pairs, allocator);
    object->AddMember("SpectrumPairs", copy, allocator);
    return 0;
}

bool CSpecPairsWriter::PairsAsJson(const float* reference, const float* test, int n,
                                   std::string& text) {
    rapidjson::Document document;
    document.SetObject();
    return SavePairsTo(&document, document.GetAllocator(), reference, test, n) == 0 &&
           Serialise(document, text);
}

std::string CSpecPairsWriter::ErrorAsJson(const std::string& message) {
    rapidjson::Document document;
    document.SetObject();
    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    SavePairsTo(&document, allocator, nullptr, nullptr, 0);
    // The lookup needs the member that SavePairsTo has just added. Passing the allocator copies
    // the message into the document; the copy ends at the first zero byte.
    document["SpectrumPairs"].AddMember("Error", rapidjson::Value(message.c_str(), allocator),
                                        allocator);
    std::string text;
    Serialise(document, text);  // strings and integers only: the writer takes them all
    return text;
}

int CSpecPairsWriter::WriteAsJson(const char* path, const float* reference, const float* test,
                                  int n) {
    tools::COutputFile file;
    // The null test comes first, so Open never receives a null path.
    if (path == nullptr || !file.Open(path)) {
        return kCannotOpen;
    }
    std::string text;
    if (!PairsAsJson(reference, test, n, text)) {
        return kCannotAssemble;
    }
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), file.Get());
    // A failed close or move (a full disk) loses the text as surely as a short write.
    return written == text.size() && file.Commit() ? kWritten : kShortWrite;
}
