#include "wexa/SignalMode.h"

namespace {

// Returned until the signal mode is built, so that a dispatch here is recognisable; above
// every share in percent that the mode can return.
constexpr int kSignalNotBuilt = 103;

}  // namespace

int DoCheckSil(const std::string& /*wave*/, float /*threshold*/) {
    return kSignalNotBuilt;
}
