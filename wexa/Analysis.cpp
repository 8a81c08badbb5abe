#include "wexa/Analysis.h"

namespace {

// Returned until the analysis run is built, so that a dispatch here is recognisable.
constexpr int kAnalysisNotBuilt = 101;

}  // namespace

int DoAnalysis(const WexaProcessParams& /*p*/) {
    return kAnalysisNotBuilt;
}
