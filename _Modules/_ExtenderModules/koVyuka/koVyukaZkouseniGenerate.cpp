#include "frmVyukaZkouseniVariaci2Unit.h"

#include "dmVyukaGenerovaniVariaciUnit.h"

// On-screen variations come from the module's generation wrapper, which shows the reason of a failure itself.
int32_t koVyukaGenerateOnScreenVariation(int32_t aItemID)
{
    return GenerateVMItemVariation(aItemID, false);
}
