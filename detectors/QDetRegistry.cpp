#include "detectors/QDetRegistry.h"

#include "detectors/CSClickDetector.h"
#include "detectors/CSClippingDetector.h"
#include "detectors/CSDTMFGDetector.h"
#include "detectors/CSFrameRepeatsDetector.h"
#include "detectors/CSSPDispDetector.h"
#include "detectors/CSDTMFDetector.h"
#include "detectors/CSEchoDetectorCorr.h"
#include "detectors/CSEchoDetectorEchoC.h"
#include "detectors/CSEchoDetectorMono.h"
#include "detectors/CSEchoDetectorRec.h"
#include "detectors/CSFuzzyDetector.h"
#include "detectors/CSMedianDetector.h"
#include "detectors/CSSNRDetector.h"
#include "detectors/CSSmartDetector.h"
#include "detectors/CSStuckDetector.h"
#include "detectors/CSTempoDetector.h"
#include "detectors/CSUnnaturalSilencesDetector.h"
#include "detectors/CSVADClippingDetector.h"
#include "detectors/QDetLib.h"
#include "detectors/QDetRegistry_internal.h"

// clang-format off
// Indexed by ESContextsTypes. A pending row names the class it will take; its result goes into
// the union member of the same detector (TUDetectorResult).
constexpr std::array<TSDetectorRow, kRegistryRows> kRows = {{
    DetectorRow<CSSNRDetector, &TUDetectorResult::snr>(ctSNR, "SNR", qdetErrInitSNR),
    DetectorRow<CSClippingDetector, &TUDetectorResult::clipping>(ctAmpClipping, "AmpClipping",
                                                                 qdetErrInitClipping),
    DetectorRow<CSEchoDetectorCorr, &TUDetectorResult::echoCorr>(ctEchoCorr, "EchoCorr",
                                                                 qdetErrInitEcho),
    DetectorRow<CSEchoDetectorEchoC, &TUDetectorResult::echoEchoC>(ctEchoEchoC, "EchoEchoC",
                                                                   qdetErrInitEcho),
    DetectorRow<CSClickDetector, &TUDetectorResult::click>(ctClicking, "Clicking",
                                                           qdetErrMemoryClicking),
    DetectorRow<CSStuckDetector, &TUDetectorResult::stuck>(ctDeadAir, "DeadAir", qdetErrInitStuck),
    DetectorRow<CSVADClippingDetector, &TUDetectorResult::vadClipping>(ctVADClipping,
                                                                       "VADClipping",
                                                                       qdetErrInitVADClipping),
    DetectorRow<CSFuzzyDetector, &TUDetectorResult::fuzzy>(ctFuzzy, "Fuzzy", qdetErrInitFuzzy),
    DetectorRow<CSSmartDetector, &TUDetectorResult::smart>(ctSmart, "Smart", qdetErrInitSmart),
    DetectorRow<CSEchoDetectorRec, &TUDetectorResult::echoRec>(ctEchoRec, "EchoRec",
                                                               qdetErrInitEchoRec),
    DetectorRow<CSDTMFDetector, &TUDetectorResult::dtmf>(ctDTMF, "DTMF", qdetErrInitDTMF),
    DetectorRow<CSFrameRepeatsDetector, &TUDetectorResult::frRep>(ctFrRep, "FrRep",
                                                                  qdetErrInitFrRep),
    DetectorRow<CSUnnaturalSilencesDetector, &TUDetectorResult::unNSil>(ctUnNSil, "UnNSil",
                                                                        qdetErrInitUnNSil),
    DetectorRow<CSEchoDetectorMono, &TUDetectorResult::echoMono>(ctEchoMono, "EchoMono",
                                                                 qdetErrInitEchoMono),
    DetectorRow<CSSPDispDetector, &TUDetectorResult::spDisp>(ctSPDisp, "SPDisp", qdetErrInitSPDisp),
    DetectorRow<CSTempoDetector, &TUDetectorResult::tempo>(ctTempo, "Tempo", qdetErrInitTempo),
    DetectorRow<CSDTMFGDetector, &TUDetectorResult::dtmfG>(ctDTMFG, "DTMF-G", qdetErrInitDTMFG),
    DetectorRow<CSMedianDetector, &TUDetectorResult::median>(ctMedian, "Median",
                                                             qdetErrInitDTMFG),
    TSDetectorRow{ctUnKnown, "UnKnown", nullptr, qdetOK, nullptr, nullptr},  // not a processor
}};
// clang-format on

const std::array<TSDetectorRow, kRegistryRows>& dDetectorsRegistry = kRows;

namespace {

// Lookups index the table by type without comparing the type field, so a misplaced row would
// silently create the wrong detector. If the first two rows were swapped, index 0 would hold type
// 1, this would return false, and the assertion below would stop the build.
constexpr bool RowsInTypeOrder() {
    for (std::size_t i = 0; i < kRegistryRows; ++i) {
        if (static_cast<std::size_t>(kRows[i].type) != i) {
            return false;
        }
    }
    return true;
}

static_assert(RowsInTypeOrder(), "row i must describe type i");

// Copies the names out of the rows, so a renamed or added row reaches the list without a second
// edit.
constexpr std::array<const char*, kRegistryRows> MakeIDsList() {
    // The empty braces are required: before C++20 a constexpr function may not contain an
    // uninitialised variable.
    std::array<const char*, kRegistryRows> ids{};
    for (std::size_t i = 0; i < kRegistryRows; ++i) {
        ids[i] = kRows[i].id;
    }
    return ids;
}

// One slot per type, all null at start; null means the shipped row applies.
const TSDetectorRow* pRowOverrides[kRegistryRows] = {};

}  // namespace

// Its size must agree with the 19 written in the declaration in QDetLib.h, or the two declarations
// conflict and the build fails. The value is computed at compile time, so it can be read even
// while other globals are being initialised.
const std::array<const char*, kRegistryRows> pDetectorsIDsList = MakeIDsList();

// The reference to a shipped row is good for the whole run; one to an override lasts only as long
// as the row its installer supplied.
const TSDetectorRow& GetDetectorRow(std::uint32_t type) {
    // The type is folded into range before either table is indexed. A value of 40, for instance,
    // becomes ctUnKnown, whose row has no create function, so callers get a row to test, not a
    // null pointer.
    const std::size_t i = type < kProcessorTypesCount ? type : static_cast<std::size_t>(ctUnKnown);
    // The override is looked up on every call, so a change also affects result reading for handles
    // that already exist.
    return pRowOverrides[i] != nullptr ? *pRowOverrides[i] : kRows[i];
}

namespace qdet_internal {

void SetRowOverride(std::uint32_t type, const TSDetectorRow* row) {
    // The bound is the full row count, so the ctUnKnown slot can be replaced too, and such a row
    // then answers every out-of-range type. Only the pointer is stored, so the row must stay alive
    // until it is replaced or reset with null. The ID list keeps the shipped names.
    if (type < kRegistryRows) {
        pRowOverrides[type] = row;
    }
}

}  // namespace qdet_internal
