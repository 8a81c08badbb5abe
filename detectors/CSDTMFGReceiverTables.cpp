// Tone, combination and symbol tables of the tone receiver, five tone sets.
// Provenance: transcribed by a script from the receiver's design tables (not retyped):
// tones in Hz; a combination is a bit mask of two tones of its set (bit i = tone i); the
// symbol at index k is reported for combination k. MF R2 forward uses the MF R1 combinations
// and symbols; MF R2 backward the MF R1 combinations with the symbols of the forward pair of
// the same signal number (the backward tones are numbered from 1140 Hz downward).
#include "detectors/CSDTMFGReceiver.h"

#include <iterator>

// clang-format off
const float CSDTMFGReceiver::m_DTMFtones[] = {697.0f, 770.0f, 852.0f, 941.0f, 1209.0f, 1336.0f, 1477.0f, 1633.0f};  // Hz
const std::uint32_t CSDTMFGReceiver::m_DTMFmap[] = {0x11, 0x21, 0x41, 0x12, 0x22, 0x42, 0x14, 0x24, 0x44, 0x28, 0x81, 0x82, 0x84, 0x88, 0x18, 0x48};
const char* const CSDTMFGReceiver::m_DTMFchar[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "A", "B", "C", "D", "*", "#"};

const float CSDTMFGReceiver::m_ATStones[] = {350.0f, 440.0f, 480.0f, 620.0f};  // Hz
const std::uint32_t CSDTMFGReceiver::m_ATSmap[] = {0x03, 0x06, 0x0C};
const char* const CSDTMFGReceiver::m_ATSchar[] = {"ready", "ringback", "busy"};

const float CSDTMFGReceiver::m_MFR1tones[] = {700.0f, 900.0f, 1100.0f, 1300.0f, 1500.0f, 1700.0f};  // Hz
const std::uint32_t CSDTMFGReceiver::m_MFR1map[] = {0x03, 0x05, 0x09, 0x11, 0x21, 0x06, 0x0A, 0x12, 0x22, 0x0C, 0x14, 0x24, 0x18, 0x28, 0x30};
const char* const CSDTMFGReceiver::m_MFR1char[] = {"1", "2", "4", "7", "ST3P", "3", "5", "8", "STP", "6", "9", "KP", "0", "ST2P", "ST"};

const float CSDTMFGReceiver::m_MFR2ftones[] = {1380.0f, 1500.0f, 1620.0f, 1740.0f, 1860.0f, 1980.0f};  // Hz
const std::uint32_t CSDTMFGReceiver::m_MFR2fmap[] = {0x03, 0x05, 0x09, 0x11, 0x21, 0x06, 0x0A, 0x12, 0x22, 0x0C, 0x14, 0x24, 0x18, 0x28, 0x30};
const char* const CSDTMFGReceiver::m_MFR2fchar[] = {"1", "2", "4", "7", "ST3P", "3", "5", "8", "STP", "6", "9", "KP", "0", "ST2P", "ST"};

const float CSDTMFGReceiver::m_MFR2btones[] = {540.0f, 660.0f, 780.0f, 900.0f, 1020.0f, 1140.0f};  // Hz
const std::uint32_t CSDTMFGReceiver::m_MFR2bmap[] = {0x03, 0x05, 0x09, 0x11, 0x21, 0x06, 0x0A, 0x12, 0x22, 0x0C, 0x14, 0x24, 0x18, 0x28, 0x30};
const char* const CSDTMFGReceiver::m_MFR2bchar[] = {"ST", "ST2P", "KP", "STP", "ST3P", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1"};
// clang-format on

static_assert(std::size(CSDTMFGReceiver::m_DTMFtones) == CSDTMFGReceiver::kDTMFTones);
static_assert(std::size(CSDTMFGReceiver::m_DTMFmap) == CSDTMFGReceiver::kDTMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_DTMFchar) == CSDTMFGReceiver::kDTMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_ATStones) == CSDTMFGReceiver::kATSTones);
static_assert(std::size(CSDTMFGReceiver::m_ATSmap) == CSDTMFGReceiver::kATSCombinations);
static_assert(std::size(CSDTMFGReceiver::m_ATSchar) == CSDTMFGReceiver::kATSCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR1tones) == CSDTMFGReceiver::kMFTones);
static_assert(std::size(CSDTMFGReceiver::m_MFR1map) == CSDTMFGReceiver::kMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR1char) == CSDTMFGReceiver::kMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR2ftones) == CSDTMFGReceiver::kMFTones);
static_assert(std::size(CSDTMFGReceiver::m_MFR2fmap) == CSDTMFGReceiver::kMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR2fchar) == CSDTMFGReceiver::kMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR2btones) == CSDTMFGReceiver::kMFTones);
static_assert(std::size(CSDTMFGReceiver::m_MFR2bmap) == CSDTMFGReceiver::kMFCombinations);
static_assert(std::size(CSDTMFGReceiver::m_MFR2bchar) == CSDTMFGReceiver::kMFCombinations);
