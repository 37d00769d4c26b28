#pragma once
/* An extension buffer of our software runtime. An application that reads its input from a
 * container that reports reception damage (a transport stream's lost or damaged packets)
 * attaches it to every mfxBitstream it decodes, with the number of damaged places its reader has
 * found so far. The runtime then keeps its decoding repeatable: where its threads could conceal
 * damage differently from run to run, it decodes on one thread from the first damage on.
 * Runtimes that do not know the buffer ignore it. */
#include <mfxstructures.h>

#define MFX_EXTBUFF_SW_INPUT_DAMAGE MFX_MAKEFOURCC('Q', 'D', 'M', 'G')

typedef struct {
    mfxExtBuffer Header;
    mfxU64 DamageCount;
} mfxExtSwInputDamage;
