#pragma once
// One compiled-in critical-band division laid over the bins of a mask maker, with one working
// critical band centred on every bin (its width interpolated between the division's bands).

#include "fenq/psycho/BandTypes.h"
#include "fenq/psycho/PsyTypes.h"

#include <vector>

class CPsyMaskMaker;

class CCriticalBandsArray {
public:
    // Builds the division `type` over n bins of `owner` (not owned; it supplies the bin and
    // Bark mapping); count receives the number of base bands. False, nothing changed, for no
    // owner or n < 1; false with count untouched for a type outside 1..8 (0 becomes 1).
    bool Init(const CPsyMaskMaker* owner, long n, ECriticalBandTypes type, long& count);

    // The working band of bin k, and base band i (both checked by the caller).
    const TWorkCriticalRBand& operator()(int k) const {
        return m_BinBands[static_cast<std::size_t>(k)];
    }

    const TWorkCriticalRBand& operator[](int i) const {
        return m_BaseBands[static_cast<std::size_t>(i)];
    }

    // The compiled-in (centre, width) rows of a division and their number; null and -1 for a
    // type outside 1..8. Only centre and width of a row are meaningful here.
    static const TSourceBand* GetPBaseCriticalBands(ECriticalBandTypes type, long& count);

    void ResetIt();

    long GetBinCount() const { return m_BinCount; }

    long GetBaseCount() const { return m_BaseCount; }

    ECriticalBandTypes GetType() const { return m_Type; }

private:
    void FillIndexBand(long k, const TSourceBand* rows, long count);
    void Locate(TWorkCriticalRBand& band) const;

    const CPsyMaskMaker* m_Owner = nullptr;
    long m_BinCount = -1;
    std::vector<TWorkCriticalRBand> m_BaseBands;
    std::vector<TWorkCriticalRBand> m_BinBands;
    ECriticalBandTypes m_Type = CRB_NONE;
    long m_BaseCount = 0;
};
