// memcpy for zss.wasm, 64 bytes a step in 128-bit vectors: the C library's own, built for
// standalone wasm without bulk memory, moves four bytes a step, and copying the rendered frames
// out to the caller was a tenth of a light song's render time. Linked ahead of the library's,
// which the linker then leaves out. (Loop idiom recognition leaves a function named memcpy as
// it is, so the byte loop does not become a call to itself.)
#include <cstddef>

#include <wasm_simd128.h>

extern "C" void* memcpy(void* __restrict destination, const void* __restrict source, std::size_t bytes) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    for (; bytes >= 64; bytes -= 64, to += 64, from += 64) {
        const v128_t a = wasm_v128_load(from), b = wasm_v128_load(from + 16);
        const v128_t c = wasm_v128_load(from + 32), d = wasm_v128_load(from + 48);
        wasm_v128_store(to, a);
        wasm_v128_store(to + 16, b);
        wasm_v128_store(to + 32, c);
        wasm_v128_store(to + 48, d);
    }
    for (; bytes >= 16; bytes -= 16, to += 16, from += 16) wasm_v128_store(to, wasm_v128_load(from));
    for (; bytes > 0; --bytes) *to++ = *from++;
    return destination;
}
