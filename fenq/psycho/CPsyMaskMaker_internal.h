#pragma once
// Checks of the mask maker: switches it to the direct evaluation of its tonal and noise
// stages (every masker against every bin and band), which the windowed evaluation must match
// bit for bit.

#include "fenq/psycho/CPsyMaskMaker.h"

struct TPsyMaskMakerAccess {
    static void SetPlainEvaluation(CPsyMaskMaker& maker, bool on) { maker.m_PlainEvaluation = on; }
};
