// Numeric tables of the voice activity detector (CVAD).
//
// Provenance: public figures of ITU-T G.729 (floating-point reference: LP analysis window,
// lag window, 140 Hz pre-processing filter, initial LSP vector) and of its Annex B (low-band
// filter autocorrelation, decision-line slopes and intercepts), transcribed digit for digit.
// The decision lines are listed in the order in which CVAD::MakeDec tests them.
// dGrid, the root-search grid, is derived at start-up in CVAD.cpp.

#include "libs/sources/common/CVAD.h"

#include <iterator>

// clang-format off

// LP analysis window over the 240-sample buffer: half Hamming rising to 1.0 at index 200,
// then a quarter cosine; one row per 6 samples, the row's first index in the comment.
const float CVAD::dHamWindow[CVAD::kWindowSize] = {
    0.08000000f, 0.08005703f, 0.08022812f, 0.08051321f, 0.08091225f, 0.08142514f,  // 0
    0.08205172f, 0.08279188f, 0.08364540f, 0.08461212f, 0.08569173f, 0.08688401f,  // 6
    0.08818865f, 0.08960532f, 0.09113365f, 0.09277334f, 0.09452391f, 0.09638494f,  // 12
    0.09835598f, 0.10043652f, 0.10262608f, 0.10492408f, 0.10732999f, 0.10984316f,  // 18
    0.11246302f, 0.11518890f, 0.11802010f, 0.12095598f, 0.12399574f, 0.12713866f,  // 24
    0.13038395f, 0.13373083f, 0.13717847f, 0.14072597f, 0.14437246f, 0.14811710f,  // 30
    0.15195890f, 0.15589692f, 0.15993017f, 0.16405767f, 0.16827843f, 0.17259133f,  // 36
    0.17699537f, 0.18148938f, 0.18607232f, 0.19074300f, 0.19550033f, 0.20034306f,  // 42
    0.20527001f, 0.21027996f, 0.21537170f, 0.22054392f, 0.22579536f, 0.23112471f,  // 48
    0.23653066f, 0.24201185f, 0.24756692f, 0.25319457f, 0.25889328f, 0.26466170f,  // 54
    0.27049842f, 0.27640197f, 0.28237087f, 0.28840363f, 0.29449883f, 0.30065489f,  // 60
    0.30687031f, 0.31314352f, 0.31947297f, 0.32585713f, 0.33229437f, 0.33878314f,  // 66
    0.34532180f, 0.35190874f, 0.35854232f, 0.36522087f, 0.37194279f, 0.37870640f,  // 72
    0.38550997f, 0.39235184f, 0.39923036f, 0.40614375f, 0.41309035f, 0.42006844f,  // 78
    0.42707625f, 0.43411207f, 0.44117412f, 0.44826069f, 0.45537004f, 0.46250033f,  // 84
    0.46964988f, 0.47681686f, 0.48399949f, 0.49119604f, 0.49840465f, 0.50562358f,  // 90
    0.51285106f, 0.52008528f, 0.52732444f, 0.53456670f, 0.54181033f, 0.54905349f,  // 96
    0.55629444f, 0.56353134f, 0.57076240f, 0.57798582f, 0.58519983f, 0.59240264f,  // 102
    0.59959245f, 0.60676748f, 0.61392599f, 0.62106609f, 0.62818617f, 0.63528436f,  // 108
    0.64235890f, 0.64940804f, 0.65643007f, 0.66342324f, 0.67038584f, 0.67731601f,  // 114
    0.68421221f, 0.69107264f, 0.69789559f, 0.70467937f, 0.71142232f, 0.71812278f,  // 120
    0.72477907f, 0.73138952f, 0.73795253f, 0.74446648f, 0.75092971f, 0.75734061f,  // 126
    0.76369762f, 0.76999915f, 0.77624369f, 0.78242958f, 0.78855544f, 0.79461962f,  // 132
    0.80062068f, 0.80655706f, 0.81242740f, 0.81823015f, 0.82396388f, 0.82962728f,  // 138
    0.83521879f, 0.84073710f, 0.84618086f, 0.85154873f, 0.85683930f, 0.86205131f,  // 144
    0.86718345f, 0.87223446f, 0.87720311f, 0.88208807f, 0.88688827f, 0.89160240f,  // 150
    0.89622939f, 0.90076804f, 0.90521723f, 0.90957582f, 0.91384280f, 0.91801709f,  // 156
    0.92209762f, 0.92608339f, 0.92997342f, 0.93376678f, 0.93746245f, 0.94105959f,  // 162
    0.94455731f, 0.94795465f, 0.95125085f, 0.95444512f, 0.95753652f, 0.96052444f,  // 168
    0.96340811f, 0.96618676f, 0.96885973f, 0.97142631f, 0.97388595f, 0.97623801f,  // 174
    0.97848189f, 0.98061699f, 0.98264289f, 0.98455900f, 0.98636484f, 0.98806006f,  // 180
    0.98964417f, 0.99111670f, 0.99247742f, 0.99372596f, 0.99486196f, 0.99588519f,  // 186
    0.99679530f, 0.99759221f, 0.99827564f, 0.99884540f, 0.99930143f, 0.99964350f,  // 192
    0.99987161f, 0.99998569f, 1.00000000f, 0.99921930f, 0.99687845f, 0.99298108f,  // 198
    0.98753333f, 0.98054361f, 0.97202289f, 0.96198452f, 0.95044410f, 0.93741965f,  // 204
    0.92293155f, 0.90700239f, 0.88965708f, 0.87092263f, 0.85082841f, 0.82940567f,  // 210
    0.80668795f, 0.78271067f, 0.75751126f, 0.73112911f, 0.70360541f, 0.67498308f,  // 216
    0.64530689f, 0.61462307f, 0.58297962f, 0.55042595f, 0.51701277f, 0.48279238f,  // 222
    0.44781810f, 0.41214463f, 0.37582767f, 0.33892387f, 0.30149087f, 0.26358715f,  // 228
    0.22527184f, 0.18660481f, 0.14764643f, 0.10845750f, 0.06909923f, 0.02963307f,  // 234
};
static_assert(std::size(CVAD::dHamWindow) == CVAD::kWindowSize);

// Lag-window factors for r[1] .. r[12] (60 Hz Gaussian bandwidth expansion, white-noise
// correction 1.0001 folded in).
const float CVAD::dLWindow[CVAD::kLagCount] = {
    0.99879038f, 0.99546897f, 0.98995781f, 0.98229337f, 0.97252619f, 0.96072036f,  // r[1] ..
    0.94695264f, 0.93131179f, 0.91389757f, 0.89481968f, 0.87419660f, 0.85215437f,  // r[7] ..
};
static_assert(std::size(CVAD::dLWindow) == CVAD::kLagCount);

// Autocorrelation of the low-band filter, lags 0 .. 12; gives the low-band energy from r[].
const float CVAD::dLBFCorr[CVAD::kLagCount + 1] = {
    0.24017939691329f,  // lag 0
    0.21398822343783f,  // lag 1
    0.14767692339633f,  // lag 2
    0.07018811903116f,  // lag 3
    0.00980856433051f,  // lag 4
    -0.02015934721195f, // lag 5
    -0.02388269958005f, // lag 6
    -0.01480076155002f, // lag 7
    -0.00503292155509f, // lag 8
    0.00012141366508f,  // lag 9
    0.00119354245231f,  // lag 10
    0.00065908718613f,  // lag 11
    0.00015015782285f,  // lag 12
};
static_assert(std::size(CVAD::dLBFCorr) == CVAD::kLagCount + 1);

// Decision lines: line i holds when its feature crosses dA[i] * other feature + dB[i].
const float CVAD::dA[CVAD::kDecisionLines] = {
    0.00175f,       // line 0
    -0.004545455f,  // line 1
    -25.0f,         // line 2
    20.0f,          // line 3
    0.0f,           // line 4
    8800.0f,        // line 5
    0.0f,           // line 6
    25.0f,          // line 7
    -29.09091f,     // line 8
    0.0f,           // line 9
    14000.0f,       // line 10
    0.928571f,      // line 11
    -1.5f,          // line 12
    0.714285f,      // line 13
};
static_assert(std::size(CVAD::dA) == CVAD::kDecisionLines);

const float CVAD::dB[CVAD::kDecisionLines] = {
    0.00085f,       // line 0
    0.001159091f,   // line 1
    -5.0f,          // line 2
    -6.0f,          // line 3
    -4.7f,          // line 4
    -12.2f,         // line 5
    0.0009f,        // line 6
    -7.0f,          // line 7
    -4.8182f,       // line 8
    -5.3f,          // line 9
    -15.5f,         // line 10
    1.14285f,       // line 11
    -9.0f,          // line 12
    -2.1428571f,    // line 13
};
static_assert(std::size(CVAD::dB) == CVAD::kDecisionLines);

// 140 Hz second-order high-pass filter: denominator (1, a1, a2) with y[n] = ... + a1 y[n-1]
// + a2 y[n-2], and numerator (b0, b1, b2).
const float CVAD::dA140[3] = {1.0f, 1.9059465f, -0.9114024f};
static_assert(std::size(CVAD::dA140) == 3);

const float CVAD::dB140[3] = {0.92727435f, -1.8544941f, 0.92727435f};
static_assert(std::size(CVAD::dB140) == 3);

// LSP vector used when the root search finds fewer than ten roots.
const float CVAD::dPreLSPold[CVAD::kOrder] = {
    0.9595f, 0.8413f, 0.6549f, 0.4154f, 0.1423f, -0.1423f, -0.4154f, -0.6549f, -0.8413f, -0.9595f,
};
static_assert(std::size(CVAD::dPreLSPold) == CVAD::kOrder);

// clang-format on
