/*
 * Keeps the reason for the latest refused load in two file-level variables, so that a caller who
 * got only false can ask for it afterwards. ZSS_RefuseLoad and ZSS_ClearLoadError write both
 * together, which keeps an old errno from standing beside a new reason. Reading them clears
 * nothing, and a later refusal replaces an earlier one.
 */
#include "module/load_error.h"

static ZSS_LoadError LastError = ZSS_LoadError::None;
static int LastSystemError = 0;

ZSS_LoadError ZSS_LastLoadError() { return LastError; }
int ZSS_LastLoadSystemError() { return LastSystemError; }

const char* ZSS_LoadErrorText(ZSS_LoadError error) {
    switch (error) {
        case ZSS_LoadError::None: return "no error";
        case ZSS_LoadError::Unreadable: return "unreadable";
        case ZSS_LoadError::NotRegularFile: return "not a regular file";
        case ZSS_LoadError::Empty: return "the file is empty";
        case ZSS_LoadError::TooLarge: return "larger than any module (256 MB)";
        case ZSS_LoadError::NotExtendedModule: return "not an extended module (.XM)";
        case ZSS_LoadError::CutShort: return "the file is cut short";
        case ZSS_LoadError::TooManyPatterns: return "too many patterns";
        case ZSS_LoadError::TooManyInstruments: return "too many instruments";
        case ZSS_LoadError::TooManyOrders: return "an order list longer than 256 entries";
        case ZSS_LoadError::BadChannelCount: return "no channels, or more than 128";
        case ZSS_LoadError::TooManyRows: return "a pattern of more than 256 rows";
        case ZSS_LoadError::TooManySamples: return "an instrument with too many samples";
        case ZSS_LoadError::OutOfMemory: return "not enough memory";
        case ZSS_LoadError::AlreadyLoaded: return "a module is already loaded in its place";
        case ZSS_LoadError::NoLoaders: return "no module loader is registered";
    }
    // Reached only by a value outside the enumerators, such as a cast number. The switch has no
    // default, so compilers can warn when a new enumerator lacks its text.
    return "unknown error";
}

bool ZSS_RefuseLoad(ZSS_LoadError error, int systemError) {
    LastError = error;
    // An errno passed with another reason is dropped: (Empty, 5) stores 0, (Unreadable, 5) stores
    // 5.
    LastSystemError = error == ZSS_LoadError::Unreadable ? systemError : 0;
    return false;
}

void ZSS_ClearLoadError() {
    LastError = ZSS_LoadError::None;
    LastSystemError = 0;
}
