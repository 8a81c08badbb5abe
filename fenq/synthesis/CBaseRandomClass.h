#pragma once
// The random generators of the speech synthesis: small, self-contained generators on one 32-bit
// linear congruential sequence, so that the same start gives the same values on every platform.
// Each keeps its own state; Start restarts a sequence from state 0.

#include <cstdint>
#include <vector>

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

// Indices drawn by a table of weights: index i with the share table[i] of sum + extra; a draw
// in the extra share gives count plus a uniform value from a second sequence (the period a
// power of two). Nothing in the programs calls it.
class CTableRandomClass {
public:
    // Copies `count` weights and restarts both sequences. A null table, a negative count or
    // weight leaves the generator without a table (false); each draw then takes the extra path.
    bool Start(const int* table, int count, int period, int extra);
    void ReStart();
    unsigned int GetRandom();

    // The sum of the weights plus the extra count.
    std::int64_t GetPeriod() const { return m_Sum; }

private:
    std::vector<std::int32_t> m_Table;
    std::int64_t m_Sum = 0;
    std::int32_t m_Period = 0;
    std::uint32_t m_Mask = 0;
    std::uint32_t m_State = 0;       // the weighted draw
    std::uint32_t m_ExtraState = 0;  // the draw past the table
};

// Several weighted tables: a draw picks a table by its share of the grand total, then an
// index within it. Nothing in the programs calls it.
class CMultiTablesRandomClass {
public:
    // n empty tables (none for n < 1).
    void Start(int n);
    // Fills table i; an index outside the tables or a refused table changes nothing (false).
    bool AddTable(int i, const int* table, int count, int period, int extra);
    // The table number in the low 32 bits and the index within it in the high 32 bits; 0 when
    // the tables hold nothing to draw from.
    std::uint64_t GetRandom();
    void ReStart();

private:
    std::vector<CTableRandomClass> m_Tables;
    std::vector<std::int64_t> m_Cumulative;  // running sum of the tables' totals
    std::uint32_t m_State = 0;
};
