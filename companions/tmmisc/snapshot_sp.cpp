// .sp snapshots of the PC Spectrum emulator (VGASPEC): "SP", the length and start address
// of the memory that follows, the registers, the border and a status word, 38 bytes in
// all, little-endian. The snapshot written starts the screen-showing program of the
// memory image with interrupts off.
#include <cstring>
#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr size_t kHeader = 38;
constexpr unsigned kRamStart = 0x4000;

void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
unsigned get16(const uint8_t* d) { return unsigned(d[0] | d[1] << 8); }

}  // namespace

bool prg_to_sp(const std::string& prg, const std::string& output) {
    if (prg.size() != kSpectrumRam) return false;
    std::string out = "SP";
    put16(out, unsigned(kSpectrumRam));
    put16(out, kRamStart);
    for (int pair = 0; pair < 10; ++pair) put16(out, 0);  // BC DE HL AF IX IY BC' DE' HL' AF'
    out += '\0';                                          // R
    out += char(0x3F);                                    // I
    put16(out, kPrgStack);                                // SP
    put16(out, kPrgStart);                                // PC
    put16(out, 0);                                        // reserved
    out += char(7);                                       // white border
    out += '\0';                                          // reserved
    put16(out, 0);                                        // status: IFF1 clear (DI), IM 1, nothing pending
    return write_file(output, out + prg);
}

bool sp_screen(const uint8_t* data, size_t size, uint8_t screen[6912]) {
    if (size < kHeader || data[0] != 'S' || data[1] != 'P') return false;
    const size_t length = get16(data + 2), start = get16(data + 4);
    // The memory block must hold the whole screen and fit in the file and the address space.
    if (start > kRamStart || start + length < kRamStart + kSpectrumScreen || start + length > 0x10000) return false;
    if (length > size - kHeader) return false;
    std::memcpy(screen, data + kHeader + (kRamStart - start), kSpectrumScreen);
    return true;
}

}  // namespace tmmisc
