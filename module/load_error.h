// Why the last module load failed, for the programs' messages: the loading routines still
// answer with a boolean, and this keeps the reason beside it.
#pragma once
#include <cstdint>

enum class ZSS_LoadError : uint8_t {
    None,
    Unreadable,         // opening or reading the file failed; the system's reason is kept too
    NotRegularFile,
    Empty,
    TooLarge,           // more bytes than any module has
    NotExtendedModule,  // no loader knows the file
    CutShort,           // the file ends inside a structure the module is built from
    TooManyPatterns,
    TooManyInstruments,
    TooManyOrders,
    BadChannelCount,
    TooManyRows,
    TooManySamples,
    OutOfMemory,
    AlreadyLoaded,      // the target reference holds a module
    NoLoaders,
};

// Set when ZSS_LoadModule or ZSS_LoadModuleFromMemory fails; None after a success.
ZSS_LoadError ZSS_LastLoadError();
// The errno of an Unreadable file, 0 otherwise.
int ZSS_LastLoadSystemError();
// A short phrase for a message: "cannot load FILE: <text>".
const char* ZSS_LoadErrorText(ZSS_LoadError error);

// For the loading routines and the loaders: notes the reason (and errno) and returns false.
bool ZSS_RefuseLoad(ZSS_LoadError error, int systemError = 0);
void ZSS_ClearLoadError();
