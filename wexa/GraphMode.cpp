#include "wexa/GraphMode.h"

namespace {

// Returned until the graph mode is built, so that a dispatch here is recognisable.
constexpr int kGraphNotBuilt = 102;

}  // namespace

int DoGraph(const std::string& /*report*/, const std::string& /*wave1*/,
            const std::string& /*wave2*/, const std::string& /*config*/, bool /*json*/) {
    return kGraphNotBuilt;
}
