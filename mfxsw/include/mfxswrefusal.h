#pragma once
/* An extension buffer of our software runtime. Attached to the parameters of
 * MFXVideoDECODE_GetVideoParam after a call answered MFX_ERR_UNSUPPORTED, it receives why the
 * runtime refused the stream, as a line for the application's log (empty when there is no
 * reason beyond the status). Runtimes that do not know the buffer leave it untouched. */
#include <mfxstructures.h>

#define MFX_EXTBUFF_SW_REFUSAL_REASON MFX_MAKEFOURCC('Q', 'R', 'S', 'N')

typedef struct {
    mfxExtBuffer Header;
    char Text[512];
} mfxExtSwRefusalReason;
