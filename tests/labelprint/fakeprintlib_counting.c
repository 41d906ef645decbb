/* A print library whose print export fails with "call <n>", n counting the
 * calls since the library was loaded: a request that really loads the
 * library afresh always sees "call 1". */
#include "platform/printexports.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int calls;

__attribute__((visibility("default"))) void
VellumEx_Print(void* application, PvVariant title, PvVariant templateFile, PvVariant printerName,
               PvVariant copies, PvVariant dataSetList, PvVariant* failure) {
    (void)application, (void)title, (void)templateFile, (void)printerName, (void)copies,
        (void)dataSetList;
    char text[32];
    const int length = snprintf(text, sizeof text, "call %d", ++calls);
    uint16_t* units = malloc(sizeof(uint16_t) * (size_t)length);
    for (int i = 0; i < length; ++i) {
        units[i] = (uint16_t)text[i];
    }
    memset(failure, 0, sizeof *failure);
    failure->type = PV_TEXT;
    failure->v.text.units = units;
    failure->v.text.length = length;
}

__attribute__((visibility("default"))) void VellumEx_FreeMessage(PvVariant* message) {
    if (message->type == PV_TEXT) {
        free(message->v.text.units);
    }
    memset(message, 0, sizeof *message);
}
