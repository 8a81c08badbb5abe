// ReadScoreMap on a configuration text written to a file, from the identity map; then the map
// that it read is used the way the analysis run uses it.
#include "wexa/CScoreMap.h"
#include "wexa/SettingsTool.h"

#include <cmath>
#include <limits>

#include "fuzz/FuzzSupport.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kScores[] = {-kInf, -1.0f, 0.0f, 1.0f,
                             1.25f, 2.5f,  3.0f, 4.75f,
                             5.0f,  6.0f,  kInf, std::numeric_limits<float>::quiet_NaN()};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* path = fuzz_support::ScratchFile().Write(data, size);
    dScoresMap = CScoreMap();
    const int code = ReadScoreMap(path);
    FUZZ_CHECK(code >= -1 && code <= kPairEmptyValue);

    float points[CScoreMap::kPointsCount];
    dScoresMap.PutToArray(points);
    for (float p : points) {
        // A refused field never reaches the map.
        FUZZ_CHECK(std::isfinite(p));
    }
    for (float score : kScores) {
        const float mapped = dScoresMap.MapScore(score);
        if (dScoresMap.Check() && !std::isnan(score)) {
            FUZZ_CHECK(mapped <= points[0] && mapped >= points[CScoreMap::kPointsCount - 1]);
        }
    }
    // Written into blocks of exactly the size given, so that a write past it is caught.
    for (std::size_t bytes : {1u, 8u, 80u, 4096u}) {
        std::unique_ptr<char[]> text(new char[bytes]);
        const bool whole = dScoresMap.WrineToString(text.get(), bytes);
        FUZZ_CHECK(std::strlen(text.get()) < bytes);
        if (whole) {
            CScoreMap copy;
            FUZZ_CHECK(copy.ReadFromString(text.get()));
        }
    }
    dScoresMap = CScoreMap();
    return 0;
}
