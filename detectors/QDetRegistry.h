#pragma once
// The detector registry: one row per processor type, read by the flat interface to create a
// processor, name its type, store its Init-failure code and read its result into the union.

#include "detectors/CSBaseProcessor.h"
#include "detectors/DetectorsTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

enum ESResultState {
    rsReady,
    rsNotReady,    // the processor's last error says why
    rsWrongClass,  // the processor is not of the row's class
};

struct TSDetectorRow {
    ESContextsTypes type;          // the row's index in the registry
    const char* id;                // text ID, the source of pDetectorsIDsList
    CSBaseProcessor* (*create)();  // null only in the unknown type's row: no processor
    std::int32_t initFailureCode;  // stored when Init fails
    ESResultState (*isResulted)(CSBaseProcessor& processor, long channel);
    bool (*getResult)(CSBaseProcessor& processor, long channel, TUDetectorResult& out);
};

constexpr std::size_t kRegistryRows = 19;  // types 0..17 and ctUnKnown

template <class D>
CSBaseProcessor* CreateDetector() {
    return new D();
}

template <class D>
ESResultState IsResultedOf(CSBaseProcessor& processor, long channel) {
    D* detector = dynamic_cast<D*>(&processor);
    if (detector == nullptr) {
        return rsWrongClass;
    }
    return detector->IsResulted(channel) ? rsReady : rsNotReady;
}

template <class D, auto Member>
bool GetResultOf(CSBaseProcessor& processor, long channel, TUDetectorResult& out) {
    D* detector = dynamic_cast<D*>(&processor);
    if (detector == nullptr) {
        return false;
    }
    out.*Member = detector->GetResult(channel);
    return true;
}

// The row of a built detector class D whose result goes into union member Member.
template <class D, auto Member>
constexpr TSDetectorRow DetectorRow(ESContextsTypes type, const char* id,
                                    std::int32_t initFailureCode) {
    return {
        type, id, &CreateDetector<D>, initFailureCode, &IsResultedOf<D>, &GetResultOf<D, Member>};
}

// The row of a type; ctUnKnown's row for any value outside 0..17.
const TSDetectorRow& GetDetectorRow(std::uint32_t type);

// The shipped rows, in type order.
extern const std::array<TSDetectorRow, kRegistryRows>& dDetectorsRegistry;
