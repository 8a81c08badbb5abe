#pragma once
// The random generators of the speech synthesis: small, self-contained generators on one 32-bit
// linear congruential sequence, so that the same start gives the same values on every platform.
// Each keeps its own state; Start restarts a sequence from state 0.

#include <cstdint>

// One step of the common sequence: state * 31821 + 13849, modulo 2^32.
inline std::uint32_t RandomStep(std::uint32_t state) {
    return state * 31821u + 13849u;
}

// A value in [0, 1) with 21 bits. Nothing in the programs calls it.
class CBaseRandomClass {
public:
    void Start() { m_State = 0; }

    double GetRandom();

private:
    std::uint32_t m_State = 0;
};

// Uniform integers 0 .. period - 1 (the period a power of two: each value once per period).
class CUNIRandomClass {
public:
    void Start(int period);
    void ReStart();
    unsigned int GetRandom();

    int GetPeriod() const { return m_Period; }

private:
    std::int32_t m_Period = 0;
    std::uint32_t m_Mask = 0;
    std::uint32_t m_State = 0;
};

// Integers of a triangular distribution from min to max with its peak at mode (the inverse of
// its distribution function applied to the common sequence).
class CTriaRandomClass {
public:
    void Start(int min, int max, int mode);

    void ReStart() {}

    int GetRandom();

private:
    std::uint32_t m_State = 0;
    double m_A = 0.0;    // min / max
    double m_One = 0.0;  // max / max
    double m_F = 0.0;    // (mode / max - a) / (1 - a)
    double m_R = 0.0;    // 1 - a
    std::int32_t m_Min = 0;
    std::int32_t m_Max = 0;
    std::int32_t m_Mode = 0;
};
