// The ZSS_KEYS parser: any text parses into ordered keys or is refused with none.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/console/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<ZSS_ScriptedKey> keys;
    std::string_view script(reinterpret_cast<const char*>(data), size);
    if (!ZSS_ParseKeyScript(script, keys)) {
        FuzzRequire(keys.empty(), "a refused script left keys behind");
        return 0;
    }
    // Every key needs at least "0:x" and a separator, so a script never yields more keys than that.
    FuzzRequire(keys.size() <= size / 3 + 1, "more keys than the script can spell");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        FuzzRequire(keys[i].Length == 1 || keys[i].Length == 2, "a key of no bytes or too many");
        if (i > 0) FuzzRequire(keys[i - 1].AtNs <= keys[i].AtNs, "keys out of time order");
    }
    return 0;
}
