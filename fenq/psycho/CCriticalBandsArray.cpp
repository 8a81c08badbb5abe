/*
 * Builds two sets of critical bands from one compiled-in division: the division's own bands and
 * one band for each bin. Init picks the rows, stores the owner and the bin count, and then sends
 * both sets through Locate, which asks the owner for bin numbers and CPsyMaskMaker for Bark
 * values. The owner is read only while Init runs, so it must be able to map frequencies to bins by
 * then.
 */
#include "fenq/psycho/CCriticalBandsArray.h"

#include "fenq/psycho/BandDivisions.h"
#include "fenq/psycho/CPsyMaskMaker.h"
#include "fenq/psycho/PsyTables.h"

const TSourceBand* CCriticalBandsArray::GetPBaseCriticalBands(ECriticalBandTypes type,
                                                              long& count) {
    switch (type) {
        case CRB_FLETCHER:
            count = kFletchersBandsCount;
            return dFletchersBands;
        case CRB_SAPOZHKOV:
            count = kSapozhkovsBandsCount;
            return dSapozhkovsBands;
        case CRB_ZWICKER:
            count = kCvikersBandsCount;
            return dCvikersBands;
        case CRB_POKROVSKY:
            count = kPokrovskyBandsCount;
            return dPokrovskyBands;
        case CRB_GALUNOV:
            count = kGalunovsBandsCount;
            return dGalunovsBands;
        case CRB_MICHAJLOV:
            count = kMichajlovsBandsCount;
            return dMichajlovsBands;
        case CRB_ZLATOUSTOVA:
            count = kZlatoustovasBandsCount;
            return dZlatoustovasBands;
        case CRB_MUSIC:
            count = kSpecialMusicBandsCount;
            return dSpecialMusicBands;
        default:
            count = -1;
            return nullptr;
    }
}

// The frequencies lo, centre and hi must be set before the call, since the bin numbers, Bark
// values and Bark width derive from them.
void CCriticalBandsArray::Locate(TWorkCriticalRBand& band) const {
    band.loBin = m_Owner->GetIndexByFrequency(band.lo);
    band.centreBin = m_Owner->GetIndexByFrequency(band.centre);
    band.hiBin = m_Owner->GetIndexByFrequency(band.hi);
    band.loBark = CPsyMaskMaker::GetBarkByFrequency(band.lo);
    band.hiBark = CPsyMaskMaker::GetBarkByFrequency(band.hi);
    band.centreBark = CPsyMaskMaker::GetBarkByFrequency(band.centre);
    band.barkWidth = band.hiBark - band.loBark;
}

void CCriticalBandsArray::FillIndexBand(long k, const TSourceBand* rows, long count) {
    TWorkCriticalRBand& band = m_BinBands[static_cast<std::size_t>(k)];
    const float f = m_Owner->GetFrequencyByIndex(k);
    // The first row's width serves below the first centre, where neither branch applies.
    float width = rows[0].width;
    if (f >= rows[count - 1].centre) {
        width = rows[count - 1].width;
    } else if (f >= rows[0].centre) {
        for (long i = 0; i + 1 < count; ++i) {
            if (rows[i].centre <= f && f < rows[i + 1].centre) {
                // With centres 100 and 200 Hz and widths 80 and 100 Hz, a bin at 150 Hz gets 80 +
                // 20 * 50 / 100 = 90 Hz.
                width = rows[i].width + (rows[i + 1].width - rows[i].width) * (f - rows[i].centre) /
                                            (rows[i + 1].centre - rows[i].centre);
                break;
            }
        }
    }
    band.centre = f;
    band.width = width;
    band.lo = f - width / 2;
    band.hi = f + width / 2;
    // A band at either end of the spectrum is moved inside rather than cut.
    const float top = m_Owner->GetFrequencyByIndex(m_BinCount - 1);
    // At 20 Hz a width of 100 Hz gives -30 .. 70 Hz, which becomes 0 .. 100 Hz; centre stays at 20
    // Hz and is then no longer the middle of the band.
    if (band.lo < 0) {
        band.lo = 0;
        band.hi = width;
    } else if (band.hi > top) {
        band.hi = top;
        band.lo = top - width;
    }
    Locate(band);
}

bool CCriticalBandsArray::Init(const CPsyMaskMaker* owner, long n, ECriticalBandTypes type,
                               long& count) {
    if (owner == nullptr || n < 1) {
        return false;
    }
    m_BaseBands.clear();
    m_BinBands.clear();
    // Locate and FillIndexBand read these two, so they are set before any band is built.
    m_Owner = owner;
    m_BinCount = n;
    m_Type = type == CRB_NONE ? CRB_FLETCHER : type;
    long rowsCount = -1;
    const TSourceBand* rows = GetPBaseCriticalBands(type, rowsCount);
    if (rows == nullptr) {
        m_BaseCount = -1;
        return false;
    }
    m_BaseBands.resize(static_cast<std::size_t>(rowsCount));
    for (long i = 0; i < rowsCount; ++i) {
        TWorkCriticalRBand& band = m_BaseBands[static_cast<std::size_t>(i)];
        band.centre = rows[i].centre;
        band.width = rows[i].width;
        // Unlike the bands per bin, these keep their edges even where they pass the ends of the
        // spectrum.
        band.lo = band.centre - band.width / 2;
        band.hi = band.centre + band.width / 2;
        Locate(band);
    }
    m_BinBands.resize(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k) {
        FillIndexBand(k, rows, rowsCount);
    }
    m_BaseCount = rowsCount;
    count = rowsCount;
    return true;
}

void CCriticalBandsArray::ResetIt() {
    // Swapping with an empty temporary gives the memory back, whereas clear() may keep it.
    std::vector<TWorkCriticalRBand>().swap(m_BaseBands);
    std::vector<TWorkCriticalRBand>().swap(m_BinBands);
    m_Owner = nullptr;
    m_BinCount = -1;
    m_Type = CRB_NONE;
    m_BaseCount = 0;
}
