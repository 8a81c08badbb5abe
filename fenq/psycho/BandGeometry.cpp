/*
 * Prints a band table in three passes: the first sums the values, the second sums their inverse
 * shares, and the third prints, since each line needs both totals. An empty table prints just the
 * two rules and returns 0.
 */
#include "fenq/psycho/BandGeometry_internal.h"

#include <cstdio>

namespace psycho {

namespace {

void PrintRule() {
    std::printf("%s\n", "----------------------------------------------------------");
}

}  // namespace

double PrintBandTable(const std::vector<TPrintedBand>& bands, bool detailed) {
    double sum = 0.0;
    for (const TPrintedBand& band : bands) {
        sum += band.value;
    }
    double running = 0.0;
    for (const TPrintedBand& band : bands) {
        running += sum / band.value;
    }
    PrintRule();
    int i = 0;
    for (const TPrintedBand& band : bands) {
        running += band.value / sum;
        const double share = band.value / sum;
        const double inverse = sum / band.value;
        if (detailed) {
            std::printf("%.2i) [%.4i : %.4i] %f :: %f :: %f :: %f\n", i, TruncToInt(band.centre),
                        TruncToInt(band.width), band.value, share, inverse, inverse / running);
        } else {
            std::printf("%i) %f :: %f :: %f :: %f\n", i, band.value, share, inverse,
                        inverse / running);
        }
        ++i;
    }
    PrintRule();
    return sum;
}

}  // namespace psycho
