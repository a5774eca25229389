// .sit snapshots of the "Sinclair" PC emulator: the registers BC DE HL AF IX IY SP PC, R,
// I, BC' DE' HL' AF', the interrupt mode and the border (28 bytes, little-endian), then the
// whole 64K address space. No ROM image ships with this program, so the first 16K are
// zero; the program of the memory image runs with interrupts off and never calls the ROM.
#include <cstring>
#include <string>

#include "tmmisc/misc_io.h"

namespace tmmisc {
namespace {

constexpr size_t kHeader = 28, kRom = 0x4000;

void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}

}  // namespace

bool prg_to_sit(const std::string& prg, const std::string& output) {
    if (prg.size() != kSpectrumRam) return false;
    std::string out;
    for (int pair = 0; pair < 6; ++pair) put16(out, 0);  // BC DE HL AF IX IY
    put16(out, kPrgStack);                               // SP
    put16(out, kPrgStart);                               // PC
    out += '\0';                                         // R
    out += char(0x3F);                                   // I
    for (int pair = 0; pair < 4; ++pair) put16(out, 0);  // BC' DE' HL' AF'
    out += char(1);                                      // IM 1
    out += char(7);                                      // white border
    out.append(kRom, '\0');
    return write_file(output, out + prg);
}

bool sit_screen(const uint8_t* data, size_t size, uint8_t screen[6912]) {
    if (size != kHeader + kRom + kSpectrumRam || data[26] > 2) return false;
    std::memcpy(screen, data + kHeader + kRom, kSpectrumScreen);
    return true;
}

}  // namespace tmmisc
