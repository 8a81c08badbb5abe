#pragma once
// The nine-point score map of wexa: point i is the value given to the score 5 - 0.5 i, and
// scores in between follow the straight line between neighbouring points. Scores and points
// are MOS values (1 .. 5); the default map is the identity.

#include <array>
#include <cstddef>

class CScoreMap {
public:
    static constexpr int kPointsCount = 9;

    CScoreMap();

    // True when the points never rise: p0 >= p1 >= ... >= p8.
    bool Check() const;

    // Reads nine "number;" fields (strtod numbers). A field that is no finite float, a
    // missing ";" or a text that ends right after one of the first eight ";" refuses the
    // text; points read before the refusal keep their new values.
    bool ReadFromString(char* text);

    // Writes the nine points as "%f;" each into text, never more than size bytes with the
    // terminating NUL; false when the text had to be cut.
    bool WrineToString(char* text, std::size_t size) const;

    void SetFromArray(const float* a);
    void PutToArray(float* a) const;

    // The mapped score; a map whose points rise somewhere returns the score unchanged.
    float MapScore(float score) const;

private:
    std::array<float, kPointsCount> m_Points;
};

// The score map of the run (the identity until a ScoresLine is read).
extern CScoreMap dScoresMap;
