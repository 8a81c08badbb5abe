#include "fenq/engine/CFaultsAnalyzer.h"

// The JSON form of the reasons report is not built yet: its preparation fails, so no file is
// written for it.
bool CFaultsAnalyzer::PrepareFaultsStringJSON() {
    std::vector<char>().swap(mReportText);
    return false;
}
