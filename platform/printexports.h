/*
 * The calling convention of the print library's exports, shared by the
 * program that loads the library and the library itself.
 *
 * Every request export takes the caller's application object (a plain
 * pointer the library does not use) and five values passed by value: title,
 * template path, printer name, copies and the data-set list. The library
 * deep-copies what it keeps and never frees the caller's values.
 *
 * A failure never crosses as a C++ exception. The library puts its message,
 * a PV_TEXT value that it owns, into *failure and returns; on success
 * *failure stays PV_EMPTY. The caller copies the text and hands the value
 * back through the library's PRINT_EXPORT_FREE_MESSAGE export before it
 * unloads the library.
 */
#ifndef QUENBY_PLATFORM_PRINTEXPORTS_H
#define QUENBY_PLATFORM_PRINTEXPORTS_H

#include "variant.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PrintExportProc)(void* application, PvVariant title, PvVariant templateFile,
                                PvVariant printerName, PvVariant copies, PvVariant dataSetList,
                                PvVariant* failure);

typedef void (*PrintExportFreeMessageProc)(PvVariant* message);

#define PRINT_EXPORT_FREE_MESSAGE "VellumEx_FreeMessage"

#ifdef __cplusplus
}
#endif

#endif
