// Samples go to card memory as one byte per sample point, uploaded in blocks of at most 64000
// bytes through one 64 KB transfer buffer.
#include <cstring>
#include <vector>

#include "devices/os2/interwave.h"
#include "platform/os2/ultra1.h"

// The upload kind of sample data.
static constexpr uint8_t SampleUpload = 0x40;

static APIRET UploadBlock(uint8_t* buffer, const uint8_t* source, uint8_t kind, uint32_t address, uint32_t length) {
    std::memcpy(buffer, source, length);
    gf1_packet::Upload upload{kind, address};
    APIRET rc = Gf1RequestParameters(GF1_SET_UPLOAD, upload);
    if (rc != NO_ERROR) return rc;
    ULONG written = 0;
    rc = DosWrite(Gf1Handle, buffer, length, &written);
    if (rc == NO_ERROR && written != length) rc = ERROR_WRITE_FAULT;
    return rc;
}

APIRET Gf1Upload(const uint8_t* source, uint8_t kind, uint32_t address, uint32_t length) {
    PVOID memory = nullptr;
    APIRET rc = DosAllocMem(&memory, GF1_TRANSFER_BUFFER, PAG_COMMIT | PAG_WRITE);
    if (rc != NO_ERROR) return rc;
    uint8_t* buffer = static_cast<uint8_t*>(memory);
    while (length > GF1_UPLOAD_BLOCK && rc == NO_ERROR) {
        rc = UploadBlock(buffer, source, kind, address, GF1_UPLOAD_BLOCK);
        address += GF1_UPLOAD_BLOCK;
        source += GF1_UPLOAD_BLOCK;
        length -= GF1_UPLOAD_BLOCK;
    }
    if (length > 0 && rc == NO_ERROR) rc = UploadBlock(buffer, source, kind, address, length);
    DosFreeMem(memory);
    return rc;
}

bool Gf1LoadSample(ZSS_Sample* sample) {
    const bool wide = (sample->Flags & ZSS_SMP_16BIT) != 0;
    const uint32_t n = wide ? sample->Length / 2 : sample->Length;
    // One byte of card memory always stays free.
    if (uint64_t{n} + Gf1MemoryUsed + 1 > ZSS_Gf1Device.MemorySize) return false;
    // A sample without points has nothing to copy: it takes no card memory and never sounds.
    if (n == 0 || sample->Data == nullptr) return false;

    std::vector<uint8_t> copy(n);
    if (wide)
        for (uint32_t i = 0; i < n; ++i) copy[i] = sample->Data[2 * i + 1];  // the high byte, little-endian
    else
        std::memcpy(copy.data(), sample->Data, n);
    copy[0] = 0;

    gf1_packet::AllocMemory alloc{n, 0, 0};
    bool loaded = false;
    uint32_t address = 0;
    if (Gf1RequestParameters(GF1_ALLOC_MEMORY, alloc) == NO_ERROR) {
        address = alloc.Address;
        loaded = Gf1Upload(copy.data(), SampleUpload, address, n) == NO_ERROR;
    }
    sample->DeviceData = address;
    if (loaded) Gf1MemoryUsed += n;
    if (loaded && address == 0) Gf1FirstSample = sample;
    return loaded;
}
