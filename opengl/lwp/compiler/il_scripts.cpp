// The expansion scripts: one for every expanded opcode, and the sub-scripts that calls choose by a field of the
// opcode word. Pushes before an operand choose the components that a source reads (four of them) or the components
// that a destination leaves unwritten.
#include "opengl/lwp/compiler/il_expansion.h"

namespace zrv::gl {
namespace {

// Short names for the steps, as the scripts below read.
constexpr uint32_t B = kStepBegin, R = kStepReturn, N = kStepNew, NEG = kStepNegate;
constexpr uint32_t D = kStepDestination, S0 = kStepSource0, S1 = kStepSource1, S2 = kStepSource2;
// The temporaries are consecutive step numbers, so T0 + n names the nth one. Scripts and the
// sub-scripts they call share them: kSeriesSteps leaves its result in T0 for its callers to read.
constexpr uint32_t T0 = kStepTemporary, T1 = T0 + 1, T2 = T0 + 2, T3 = T0 + 3, T4 = T0 + 4, T5 = T0 + 5, T6 = T0 + 6;
// Four of a component, for a source.
constexpr uint32_t WWWW = kStepPushFourW, XXXX = WWWW + 1, YYYY = WWWW + 2, ZZZZ = WWWW + 3;
// One component, for a destination's unwritten components or a source's selects one by one.
constexpr uint32_t W = kStepPushW, X = W + 1, Y = W + 2, Z = W + 3;
// BIG takes the place of an infinite result where a script has to treat zero apart, as kNormalize
// does.
constexpr uint32_t HALF = kStepLiteralHalf, ZERO = kStepLiteralZero, ONE = kStepLiteralOne, BIG = kStepLiteral65535;

// A script that emits nothing. It differs from a null script: the opcode is known and simply needs
// no instructions.
constexpr uint32_t kNothing[] = {B, R};

// CNDGT_V picks its second source where the first is above 0 and its third elsewhere: -3 is not
// above 0, so -(-3) = 3 is taken.
constexpr uint32_t kAbsolute[] = {B, N, CNDGT_V, D, S0, S0, NEG, S0, R};
// Two selections on the sign of a difference: T1 becomes the larger of sources 0 and 1, then D the
// smaller of T1 and source 2. For 5 within 0 and 1, 5 - 0 is above 0 and T1 = 5; 1 - 5 is not, so
// D = 1.
constexpr uint32_t kClamp[] = {B, N,     ADD_V, T1, NEG, S1, S0, N,       CNDGT_V, T1, T1, S0, S1,
                               N, ADD_V, T2,    S2, NEG, T1, N,  CNDGT_V, D,       T2, T1, S2, R};
// The step calls the sub-script that IlSubScript finds for it; the selector decides which relation
// is used.
constexpr uint32_t kCompare[] = {B, kStepCompare, R};
// The called series leaves the cosine in T0.x and the sine in T0.y. This script spreads the cosine
// over D, the next one the sine, and kSeriesBoth writes the two side by side into x and y.
constexpr uint32_t kSeriesFirst[] = {B, kStepSeries, N, MOV, D, XXXX, T0, R};
constexpr uint32_t kSeriesSecond[] = {B, kStepSeries, N, MOV, D, YYYY, T0, R};
constexpr uint32_t kSeriesBoth[] = {B, kStepSeries, N, MOV_V, Z, W, D, T0, R};
// T0 takes the x product plus y of source 2, and D then adds the y product. The partial sum is
// kept in a temporary because D may not be readable.
constexpr uint32_t kDot2Add[] = {B, N,        MULADD_V, T0,   XXXX, S0,   XXXX, S1,   YYYY, S2,
                                 N, MULADD_V, D,        YYYY, S0,   YYYY, S1,   XXXX, T0,   R};
// Builds D one component at a time as (1, y0 * y1, z0, w1). The 1 comes from comparing source 0
// with itself, which saves a literal.
constexpr uint32_t kDistance[] = {B,  N, SETE_V, Y, Z, W, D, S0,   S0, N, MUL_V, X, Z, W, D, YYYY, S0, YYYY,
                                  S1, N, MOV,    X, Y, W, D, ZZZZ, S0, N, MOV,   X, Y, Z, D, WWWW, S1, R};
// The first step sets D to 1 throughout, and the later ones overwrite all but w, so it has to stay
// first. For w = 2.5 the result is x = 2^2 = 4, y = 0.5, z = 2^2.5, about 5.657, and w = 1.
constexpr uint32_t kExpPartial[] = {B,  N, SETE_V, D, S0, S0, N, FLOOR, T1, WWWW, S0,  N, EXP, Y, Z, W,    D,  XXXX,
                                    T1, N, FRACT,  X, Z,  W,  D, WWWW,  S0, N,    EXP, X, Y,   W, D, WWWW, S0, R};
// The power in T0.z is formed as 2^(w * log2(y)), and it reaches T1.z only if the smaller of x and
// y is above 0. For x = 0.5, y = 0.25 and w = 2 it is 2^(2 * -2) = 0.0625. The result is gathered
// in T1 and copied to D at the end by a maximum of T1 with itself.
constexpr uint32_t kLighting[] = {
    B, N,     SETNE_V, T1, T1,   T1, T1,   N,       SETE_V, Y,  Z, T1,    T1,   T1, N,    MAX, X,    Y,
    W, T0,    WWWW,    S0, WWWW, S0, N,    LOG,     X,      Y,  Z, T0,    YYYY, S0, N,    MUL, X,    Y,
    W, T0,    ZZZZ,    T0, WWWW, T0, N,    EXP,     X,      Y,  W, T0,    ZZZZ, T0, N,    MIN, Y,    Z,
    W, T0,    XXXX,    S0, YYYY, S0, N,    CNDGT_V, X,      Y,  W, T1,    XXXX, T0, ZZZZ, T0,  ZZZZ, T1,
    N, MAX_V, X,       Z,  W,    T1, XXXX, S0,      YYYY,   T1, N, MAX_V, D,    T1, T1,   R};
constexpr uint32_t kScaledLog[] = {
    B,  N,  MOV_V, T3,    S0, N,  CNDGT_V,          T1, WWWW,   T3, WWWW, T3, NEG,  WWWW, T3, N, LOG,
    T1, T1, N,     MUL_V, T1, T1, kStepLiteralLn10, N,  CNDE_V, T2, WWWW, T3, WWWW, T3,   T1, N, CNDE_V,
    D,  T2, NEG,   BIG,   T1, R};
// The logarithm is of the magnitude, as for the scaled form.
constexpr uint32_t kLogPartial[] = {B,  N,    SETE_V,  D,    S0,   S0, N,   MOV_V, T3, S0,   N,  CNDGT_V, T1,    WWWW,
                                    T3, WWWW, T3,      NEG,  WWWW, T3, N,   LOG,   T1, WWWW, T1, N,       FLOOR, Y,
                                    Z,  W,    D,       WWWW, T1,   N,  MAX, X,     Y,  W,    D,  WWWW,    T1,    WWWW,
                                    T1, N,    FRACT_V, T2,   T1,   N,  EXP, X,     Z,  W,    D,  WWWW,    T2,    R};
// The difference goes into a temporary: the destination may be an output, which cannot be read.
constexpr uint32_t kInterpolate[] = {B, N, ADD_V, T0, S1, NEG, S2, N, MULADD_V, D, T0, S0, S2, R};
// The selector picks the matrix shape, and with it how many rows are read behind source 1.
constexpr uint32_t kMatrix[] = {B, kStepMatrix, R};
constexpr uint32_t kAddressLoad[] = {B, kStepAddressLoad, R};
// Three steps sum the squares of x, y and z. For a zero vector the reciprocal root is replaced by
// 65535, so D becomes 0 and not infinity times 0. The factor also scales w: (3, 0, 4, 5) has the
// sum 25 and gives (0.6, 0, 0.8, 1).
constexpr uint32_t kNormalize[] = {
    B,  N,    MUL_V, T1, XXXX, S0,        XXXX, S0, N, MULADD_V, T1, YYYY, S0,  YYYY, S0, T1,    N, MULADD_V, T1, ZZZZ,
    S0, ZZZZ, S0,    T1, N,    RECIPSQRT, T2,   T1, N, CNDE_V,   T1, T1,   BIG, T2,   N,  MUL_V, D, T1,       S0, R};
// Wraps an angle into the range from -pi up to, but not including, pi. The half turn added before
// FRACT_V is taken off again as pi: 1.5 pi gives 0.75 + 0.5 = 1.25, then 0.25, then 0.5 pi - pi =
// -0.5 pi.
constexpr uint32_t kAngle[] = {B,        N,
                               MULADD_V, T0,
                               S0,       kStepLiteralInverseTwoPi,
                               HALF,     N,
                               FRACT_V,  T0,
                               T0,       N,
                               MULADD_V, D,
                               T0,       kStepLiteralTwoPi,
                               NEG,      kStepLiteralPi,
                               R};
// e to the power w, as 2 to the power w log2(e).
constexpr uint32_t kExpE[] = {B, N, MUL_V, T0, WWWW, S0, kStepLiteralLog2e, N, EXP, D, WWWW, T0, R};
// Computes 2^(w1 * log2(w0)) and spreads it over D. For 8 to the power 2 the steps give 3, 6 and
// 64.
constexpr uint32_t kPower[] = {B, N, LOG, T0, WWWW, S0, N, MUL_V, T0, S1, T0, N, EXP, D, WWWW, T0, R};
constexpr uint32_t kReflect[] = {B, kStepReflect, R};
// Halves go upwards, whatever their sign: 2.5 becomes 3 and -2.5 becomes -2.
constexpr uint32_t kRound[] = {B, N, ADD_V, T0, S0, HALF, N, FLOOR_V, D, T0, R};
constexpr uint32_t kSetOnCompare[] = {B, kStepSetOnCompare, R};
// The two tests yield 1 or 0, and their difference is the sign: -3 gives 0 - 1 = -1, while 0
// passes neither test and stays 0.
constexpr uint32_t kSign[] = {B, N, SETGT_V, T1, S0, ZERO, N, SETGT_V, T2, ZERO, S0, N, ADD_V, D, T1, NEG, T2, R};
constexpr uint32_t kSubtract[] = {B, N, ADD_V, D, S0, NEG, S1, R};
// The cross product of the first three components; w becomes 1, as the processor's shaders have it.
constexpr uint32_t kCross[] = {B, N, MUL_V, T0, Y,  Z, X, W, S0, Z,  X,  Y, W,     S1, N, MULADD_V, W, D,   NEG,
                               Y, Z, X,     W,  S1, Z, X, Y, W,  S0, T0, N, MOV_V, X,  Y, Z,        D, ONE, R};
// The determinant of the four rows from source 0, by cofactors along the first: the 2x2 determinants of the last two
// rows for the column pairs that each cofactor needs, then the cofactors as 3x3 determinants, then the signed sum.
constexpr uint32_t R0 = S0, R1 = S0 + 1, R2 = S0 + 2, R3 = S0 + 3;
// T1, T2 and T3 are each made in two steps, products first and the opposite products taken off
// after, so the pairs must stay in order. The component order lines the pairs up so that T4.x to
// T4.w are the minors for columns x to w of the first row. The signs are then plus, minus, plus,
// minus: a diagonal of 2, 3, 4, 5 has T1.x = 20, T4.x = 60 and T5.x = 120, with nothing to add.
constexpr uint32_t kDeterminant[] = {
    B, N,        MUL_V, T1,   Z,   Z,    Y,  Y,  R2, W,  W,  W, Z,  R3,      //
    N, MULADD_V, T1,    NEG,  W,   W,    W,  Z,  R2, Z,  Z,  Y, Y,  R3, T1,  // columns b, c
    N, MUL_V,    T2,    Y,    X,   X,    X,  R2, W,  W,  W,  Z, R3,          //
    N, MULADD_V, T2,    NEG,  W,   W,    W,  Z,  R2, Y,  X,  X, X,  R3, T2,  // columns a, c
    N, MUL_V,    T3,    Y,    X,   X,    X,  R2, Z,  Z,  Y,  Y, R3,          //
    N, MULADD_V, T3,    NEG,  Z,   Z,    Y,  Y,  R2, Y,  X,  X, X,  R3, T3,  // columns a, b
    N, MUL_V,    T4,    Y,    X,   X,    X,  R1, T1,                         //
    N, MULADD_V, T4,    NEG,  Z,   Z,    Y,  Y,  R1, T2, T4,                 //
    N, MULADD_V, T4,    W,    W,   W,    Z,  R1, T3, T4,                     // the minors
    N, MUL_V,    T5,    R0,   T4,                                            //
    N, ADD_V,    T6,    XXXX, T5,  ZZZZ, T5,                                 //
    N, ADD_V,    T6,    T6,   NEG, YYYY, T5,                                 //
    N, ADD_V,    D,     T6,   NEG, WWWW, T5,                                 //
    R};
// The pixel survives where every component of source 0 is at least 0.
constexpr uint32_t kKill[] = {B, N, MASKGE_V, T0, S0, ZERO, R};
// The dot product takes in all four components: (1, 2, 2, 4) sums to 25 and gives 5.
constexpr uint32_t kLength[] = {B, N, DOT4_V, T0, S0, S0, N, SQRT, D, WWWW, T0, R};
// RECIP works on one component at a time, hence the four steps before the division. The quotient
// is cut towards zero, so the result has the sign of source 0: 7 and 3 give 7 - 3 * 2 = 1, and -7
// and 3 give -1. Where source 1 is 0, the last selection returns source 0 and drops the unusable
// quotient.
constexpr uint32_t kModulo[] = {B,  N, RECIP,  Y,  Z,  W,  T1, XXXX,    S1, N,  RECIP, X,        Z,  W,   T1, YYYY,
                                S1, N, RECIP,  X,  Y,  W,  T1, ZZZZ,    S1, N,  RECIP, X,        Y,  Z,   T1, WWWW,
                                S1, N, MUL_V,  T1, S0, T1, N,  TRUNC_V, T1, T1, N,     MULADD_V, T1, NEG, S1, T1,
                                S0, N, CNDE_V, D,  S1, S0, T1, R};
// The sampler's wrap-mode query, then the border colour fix-up; the texture-type query, then the cube fix-up.
constexpr uint32_t kBorderColor[] = {B,         kStepCondition,    49, kStepIfClear, kStepBorderFixup,
                                     kStepElse, kStepEndCondition, R};
constexpr uint32_t kCube[] = {B, kStepCondition, 50, kStepIfClear, kStepCubeFixup, kStepElse, kStepEndCondition, R};
// Both branches fetch into the same D from the same source, and differ only in the fetch opcode.
// The cube check stands before the condition and the border check behind it, so each serves both
// branches.
constexpr uint32_t kSample[] = {B,
                                kStepCubeCheck,
                                kStepCondition,
                                62,
                                kStepIfClear,
                                N,
                                FETCHMULTISAMPLE,
                                kStepSampler,
                                D,
                                S0,
                                kStepElse,
                                N,
                                FETCHTEXTUREMAP,
                                kStepSampler,
                                D,
                                S0,
                                kStepEndCondition,
                                kStepBorderCheck,
                                R};
// Follows kSample, with the level set first from w of source 0. SETTEXLOD has to precede the
// fetches, and both of them carry kStepRegisterLod to use that level.
constexpr uint32_t kSampleLod[] = {B,
                                   kStepCubeCheck,
                                   N,
                                   SETTEXLOD,
                                   D,
                                   WWWW,
                                   S0,
                                   kStepCondition,
                                   62,
                                   kStepIfClear,
                                   N,
                                   FETCHMULTISAMPLE,
                                   kStepSampler,
                                   kStepRegisterLod,
                                   D,
                                   S0,
                                   kStepElse,
                                   N,
                                   FETCHTEXTUREMAP,
                                   kStepSampler,
                                   kStepRegisterLod,
                                   D,
                                   S0,
                                   kStepEndCondition,
                                   kStepBorderCheck,
                                   R};

// Transpose: component i of destination row j is component j of source row i.
constexpr uint32_t One(uint32_t c) { return c == 3 ? W : X + c; }
// The run of steps begins with w, so component 3 cannot be reached by adding: XXXX + 3 would lie
// one past ZZZZ.
constexpr uint32_t Four(uint32_t c) { return c == 3 ? WWWW : XXXX + c; }
// The size is exact: sixteen moves of eight words (N, the opcode, three unwritten components,
// destination, select, source) and the opening and closing steps, 130 in all. A change to the
// words of a move must change the 8 as well.
constexpr std::array<uint32_t, 2 + 16 * 8> kTranspose = [] {
  std::array<uint32_t, 2 + 16 * 8> script{};
  uint32_t p = 0;
  script[p++] = B;
  for (uint32_t j = 0; j < 4; ++j) {
    for (uint32_t i = 0; i < 4; ++i) {
      script[p++] = N;
      script[p++] = MOV_V;
      for (uint32_t c = 0; c < 4; ++c) {
        // The pushes name what stays unwritten, so the one component left out is the one that the
        // move writes. For j = 1 and i = 2, x, y and w are pushed, and z of row 1 receives y of
        // source row 2.
        if (c != i) script[p++] = One(c);
      }
      script[p++] = D + j;
      script[p++] = Four(j);
      script[p++] = S0 + i;
    }
  }
  script[p++] = R;
  return script;
}();

constexpr uint32_t kBreak[] = {B, kStepBreak, R};
constexpr uint32_t kContinue[] = {B, kStepContinue, R};
constexpr uint32_t kElse[] = {B, kStepElseBranch, R};
constexpr uint32_t kEndIf[] = {B, kStepEndIf, R};
constexpr uint32_t kEndLoop[] = {B, kStepEndLoop, R};
// The word behind kStepIf is its argument and not a step of its own; kIfNot differs in this word
// alone.
constexpr uint32_t kIf[] = {B, kStepIf, kIfAsWritten, R};
// The then-branch runs where the relation does not hold.
constexpr uint32_t kIfNot[] = {B, kStepIf, kIfInverted, R};
constexpr uint32_t kLoop[] = {B, kStepLoop, R};

// Compare: the biased source 0, or source 0 itself, chooses between sources 1 and 2.
constexpr uint32_t kCompareNe[] = {B, N, CNDE_V, D, kStepBias, S0, S2, S1, R};
constexpr uint32_t kCompareEq[] = {B, N, CNDE_V, D, kStepBias, S0, S1, S2, R};
constexpr uint32_t kCompareGe[] = {B, N, CNDGE_V, D, kStepBias, S0, S1, S2, R};
constexpr uint32_t kCompareGt[] = {B, N, CNDGT_V, D, kStepBias, S0, S1, S2, R};
// There is no selection for "at most" or "below", so the opposite test is used with sources 1 and
// 2 exchanged: for -1 the test above 0 fails, and source 1 is chosen.
constexpr uint32_t kCompareLe[] = {B, N, CNDGT_V, D, kStepBias, S0, S2, S1, R};
constexpr uint32_t kCompareLt[] = {B, N, CNDGE_V, D, kStepBias, S0, S2, S1, R};
// The selector is the index, so the order ne, eq, ge, gt, le, lt is fixed, and kSets has to keep
// the same one.
constexpr std::array<const uint32_t*, 6> kCompares{kCompareNe, kCompareEq, kCompareGe,
                                                   kCompareGt, kCompareLe, kCompareLt};

constexpr uint32_t kSetNe[] = {B, N, SETNE_V, D, S0, S1, R};
constexpr uint32_t kSetEq[] = {B, N, SETE_V, D, S0, S1, R};
constexpr uint32_t kSetGe[] = {B, N, SETGE_V, D, S0, S1, R};
constexpr uint32_t kSetGt[] = {B, N, SETGT_V, D, S0, S1, R};
// Less-or-equal is greater-or-equal with the operands exchanged, and kSetLt does the same with
// SETGT_V.
constexpr uint32_t kSetLe[] = {B, N, SETGE_V, D, S1, S0, R};
constexpr uint32_t kSetLt[] = {B, N, SETGT_V, D, S1, S0, R};
constexpr std::array<const uint32_t*, 6> kSets{kSetNe, kSetEq, kSetGe, kSetGt, kSetLe, kSetLt};

// One dot product for each written component, with S1 + n as row n of the matrix. In the names of
// these scripts the first figure is the width of the dot product and the second the number of
// rows; components of D without a row stay unwritten.
constexpr uint32_t kM4x4[] = {B, N,      DOT4_V, Y, Z, W, D,  S0,     S1, N,      DOT4_V, X, Z, W, D,  S0,     S1 + 1,
                              N, DOT4_V, X,      Y, W, D, S0, S1 + 2, N,  DOT4_V, X,      Y, Z, D, S0, S1 + 3, R};
constexpr uint32_t kM4x3[] = {B, N, DOT4_V, Y,      Z, W,      D, S0, S1, N, DOT4_V, X,      Z,
                              W, D, S0,     S1 + 1, N, DOT4_V, X, Y,  W,  D, S0,     S1 + 2, R};
constexpr uint32_t kM3x4[] = {B, N,      DOT3_V, Y, Z, W, D,  S0,     S1, N,      DOT3_V, X, Z, W, D,  S0,     S1 + 1,
                              N, DOT3_V, X,      Y, W, D, S0, S1 + 2, N,  DOT3_V, X,      Y, Z, D, S0, S1 + 3, R};
constexpr uint32_t kM3x3[] = {B, N, DOT3_V, Y,      Z, W,      D, S0, S1, N, DOT3_V, X,      Z,
                              W, D, S0,     S1 + 1, N, DOT3_V, X, Y,  W,  D, S0,     S1 + 2, R};
constexpr uint32_t kM3x2[] = {B, N, DOT3_V, Y, Z, W, D, S0, S1, N, DOT3_V, X, Z, W, D, S0, S1 + 1, R};
// Indexed by the selector, 0 for 4x4 up to 4 for 3x2.
constexpr std::array<const uint32_t*, 5> kMatrices{kM4x4, kM4x3, kM3x4, kM3x3, kM3x2};

constexpr uint32_t kAddressFloor[] = {B, N, MOVA_FLOOR, T1, WWWW, S0, R};
constexpr uint32_t kAddressNearest[] = {B, N, MOVA, T1, WWWW, S0, R};

constexpr uint32_t kReflectScaled[] = {B,  N, DOT4_V, T0, S0, S1, N, ADD_V,    T0, T0,  T0, N,  DOT4_V, T1, S1,
                                       S1, N, MUL_V,  T1, T1, S0, N, MULADD_V, D,  NEG, T0, S1, T1,     R};
// Leaves out the factor N.N, so it gives the reflection only where source 1 has length 1.
constexpr uint32_t kReflectUnit[] = {B,  N, DOT4_V,   T0, S0,  S1, N,  ADD_V, T0, T0,
                                     T0, N, MULADD_V, D,  NEG, T0, S1, S0,    R};

constexpr uint32_t C1 = kStepSeriesLow, C2 = kStepSeriesHigh;
// Cosine and sine of source 0's w in T0.x and T0.y: the half angle's sine and cosine as series in -w*w, then the
// double-angle forms.
constexpr uint32_t kSeriesSteps[] = {
    B,    N,        MUL_V, X,  Y,    W,     T0,   WWWW,  S0, NEG,      WWWW, S0,   N,    MULADD_V, Z,     W,     T0,
    ZZZZ, T0,       C1,    W,  Z,    W,     Z,    C1,    N,  MULADD_V, Z,    W,    T0,   T0,       ZZZZ,  T0,    C2,
    N,    MULADD_V, Z,     W,  T0,   T0,    ZZZZ, T0,    W,  Z,        W,    Z,    C2,   N,        MUL_V, Y,     Z,
    W,    T0,       XXXX,  T0, WWWW, S0,    N,    MUL_V, Z,  W,        T0,   T0,   XXXX, T0,       N,     ADD_V, Z,
    W,    T0,       T0,    T0, N,    ADD_V, Y,    Z,     W,  T0,       NEG,  XXXX, T0,   ZZZZ,     C2,    R};

struct Row {
  uint32_t opcode;
  const uint32_t* script;
};
// The search compares opcodes and does not rely on the ascending order. An opcode that should
// expand to nothing needs a row with kNothing, since a missing row yields null.
constexpr Row kRows[] = {
    {1, kAbsolute},      {2, kNothing},      {4, kNothing},       {5, kNothing},
    {6, kBreak},         {7, kNothing},      {9, kNothing},       {10, kClamp},
    {11, kNothing},      {12, kCompare},     {14, kContinue},     {15, kNothing},
    {16, kSeriesFirst},  {17, kCross},       {22, kDeterminant},  {23, kNothing},
    {24, kNothing},      {25, kDot2Add},     {28, kDistance},     {29, kNothing},
    {30, kNothing},      {31, kElse},        {33, kEndIf},        {34, kEndLoop},
    {36, kExpE},         {38, kExpPartial},  {39, kNothing},      {43, kNothing},
    {44, kIf},           {45, kIfNot},       {46, kNothing},      {48, kKill},
    {49, kLength},       {50, kLighting},    {51, kScaledLog},    {54, kLogPartial},
    {55, kLoop},         {56, kInterpolate}, {60, kMatrix},       {61, kModulo},
    {63, kAddressLoad},  {67, kNormalize},   {68, kAngle},        {69, kPower},
    {72, kReflect},      {74, kRound},       {76, kSetOnCompare}, {77, kSign},
    {78, kSeriesSecond}, {79, kSeriesBoth},  {81, kSubtract},     {82, kNothing},
    {83, kNothing},      {84, kSample},      {85, kSampleLod},    {86, kTranspose.data()},
};

}  // namespace

// Null means that the opcode has no row: 2 finds kNothing, while 3 finds null. A caller has to
// tell the two apart.
const uint32_t* IlExpansionScript(uint32_t opcode) {
  for (const Row& row : kRows) {
    if (row.opcode == opcode) return row.script;
  }
  return nullptr;
}

// Unlike IlExpansionScript this does not return null: a selector out of range, or a step that
// calls nothing, gets the empty script. The series, border and cube steps ignore the selector.
const uint32_t* IlSubScript(uint32_t step, uint32_t selector) {
  switch (step) {
    case kStepCompare: return selector < kCompares.size() ? kCompares[selector] : kNothing;
    case kStepSetOnCompare: return selector < kSets.size() ? kSets[selector] : kNothing;
    case kStepMatrix: return selector < kMatrices.size() ? kMatrices[selector] : kNothing;
    case kStepAddressLoad: return selector == 0 ? kAddressFloor : selector == 1 ? kAddressNearest : kNothing;
    case kStepReflect: return selector != 0 ? kReflectScaled : kReflectUnit;
    case kStepSeries: return kSeriesSteps;
    case kStepBorderCheck: return kBorderColor;
    case kStepCubeCheck: return kCube;
    default: return kNothing;
  }
}

}  // namespace zrv::gl
