// ZX Spectrum screens, tapes and snapshots.
#include <cstring>
#include <string>

#include "common/zx_screen.h"
#include "tmmisc/misc_io.h"
#include "tmmisc/tmmisc.h"

namespace tmmisc {
namespace {

constexpr size_t kScreen = kSpectrumScreen, kRam = kSpectrumRam;
// The memory image shows the screen: DI; JR $ at 0x8000, the stacked return address for
// the .sna loader at 0xFEFE.
constexpr uint16_t kStart = kPrgStart, kStack = kPrgStack;

// Pixel row y of the screen lies at this offset of the 6144-byte bitmap.

// A standard tape: blocks of [length][flag][data][checksum]; the screen is the first
// data block (flag 0xFF) of 6912 bytes.
bool tape_screen(const uint8_t* data, size_t size, uint8_t* screen) {
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = size_t(data[at] | data[at + 1] << 8);
        at += 2;
        if (length > size - at) return false;
        if (length == kScreen + 2 && data[at] == 0xFF) {
            std::memcpy(screen, data + at + 1, kScreen);
            return true;
        }
        at += length;
    }
    return false;
}

// Z80 v1 compression: ED ED nn bb repeats bb nn times; v1 ends with 00 ED ED 00.
bool z80_unpack(const uint8_t* data, size_t size, uint8_t* out, size_t want) {
    size_t o = 0;
    for (size_t i = 0; i < size && o < want;) {
        if (i + 3 < size && data[i] == 0xED && data[i + 1] == 0xED) {
            size_t n = data[i + 2];
            if (n > want - o) n = want - o;
            std::memset(out + o, data[i + 3], n);
            o += n;
            i += 4;
        } else {
            out[o++] = data[i++];
        }
    }
    return o == want;
}

bool z80_screen(const uint8_t* data, size_t size, uint8_t* screen) {
    if (size < 30) return false;
    const unsigned pc = unsigned(data[6] | data[7] << 8);
    const unsigned flags = data[12] == 255 ? 1 : data[12];
    if (pc != 0) {  // version 1: one 48K block
        std::string ram(kRam, '\0');
        uint8_t* r = reinterpret_cast<uint8_t*>(ram.data());
        if (flags & 0x20) {
            if (!z80_unpack(data + 30, size - 30, r, kScreen)) return false;
        } else {
            if (size - 30 < kScreen) return false;
            std::memcpy(r, data + 30, kScreen);
        }
        std::memcpy(screen, r, kScreen);
        return true;
    }
    // Versions 2 and 3: pages of [length][page][data]; page 8 (48K) or 5 (128K) holds 0x4000.
    if (size < 32) return false;
    const size_t extra = size_t(data[30] | data[31] << 8);
    size_t at = 32 + extra;
    if (at > size) return false;
    const unsigned hardware = size > 34 ? data[34] : 0;
    const bool is128 = extra == 23 ? hardware >= 3 : hardware >= 4;
    const unsigned screenPage = is128 ? 5 : 8;
    while (at + 3 <= size) {
        const size_t length = size_t(data[at] | data[at + 1] << 8);
        const unsigned page = data[at + 2];
        at += 3;
        const size_t stored = length == 0xFFFF ? 16384 : length;
        if (stored > size - at) return false;
        if (page == screenPage) {
            std::string block(16384, '\0');
            uint8_t* b = reinterpret_cast<uint8_t*>(block.data());
            if (length == 0xFFFF)
                std::memcpy(b, data + at, 16384);
            else if (!z80_unpack(data + at, stored, b, kScreen))
                return false;
            std::memcpy(screen, b, kScreen);
            return true;
        }
        at += stored;
    }
    return false;
}

std::string memory_image(const uint8_t* screen) {
    std::string ram(kRam, '\0');
    std::memcpy(ram.data(), screen, kScreen);
    ram[kStart - 0x4000] = char(0xF3);
    ram[kStart - 0x4000 + 1] = char(0x18);
    ram[kStart - 0x4000 + 2] = char(0xFE);
    ram[kStack - 2 - 0x4000] = char(kStart & 0xFF);
    ram[kStack - 1 - 0x4000] = char(kStart >> 8);
    return ram;
}

void put16(std::string& out, unsigned v) {
    out += char(v & 0xFF);
    out += char(v >> 8 & 0xFF);
}
void put16be(std::string& out, unsigned v) {
    out += char(v >> 8 & 0xFF);
    out += char(v & 0xFF);
}

std::string sna(const std::string& ram) {
    std::string out;
    out += char(0x3F);       // I
    out.append(8, '\0');     // HL' DE' BC' AF'
    out.append(10, '\0');    // HL DE BC IY IX
    out += '\0';             // interrupts off
    out += '\0';             // R
    put16(out, 0);           // AF
    put16(out, kStack - 2);  // SP: the loader pops PC from here
    out += char(1);          // IM 1
    out += char(7);          // white border
    return out + ram;
}

std::string z80(const std::string& ram) {
    std::string out;
    out += '\0';           // A
    out += '\0';           // F
    put16(out, 0);         // BC
    put16(out, 0);         // HL
    put16(out, kStart);    // PC (non-zero: version 1)
    put16(out, kStack);    // SP
    out += char(0x3F);     // I
    out += '\0';           // R
    out += char(7 << 1);   // white border, not compressed
    out.append(14, '\0');  // DE BC' DE' HL' A' F' IY IX
    out += '\0';           // IFF1
    out += '\0';           // IFF2
    out += char(1);        // IM 1
    return out + ram;
}

// KGB (Amiga): RAM from 16252, then the registers, most significant byte first.
std::string zx(const std::string& ram) {
    std::string out(132, '\0');
    out += ram;
    out.append(132, '\0');
    for (unsigned v : {10u, 10u, 4u, 1u, 1u}) put16be(out, v);
    out += '\0';  // interrupts off
    out += '\0';
    out += char(3);
    out += char(1);  // colour
    out.append(4, '\0');
    out.append(16, '\0');  // BC BC' DE DE' HL HL' IX IY
    out += char(0x3F);     // I
    out += '\0';           // R
    put16be(out, 0);
    out.append(8, '\0');  // A' A F' F
    put16be(out, 0);
    put16be(out, kStart);  // PC
    put16be(out, 0);
    put16be(out, kStack);  // SP
    put16be(out, 0);       // sound
    put16be(out, 0);       // halt
    put16be(out, 0);       // IM 1
    out.append(10, '\0');
    return out;
}

}  // namespace

bool spectrum_screen(const uint8_t* data, size_t size, const char* extension, uint8_t screen[6912]) {
    const std::string ext = extension ? extension : "";
    if (ext == ".scr") {
        if (!tram::zx::is_screen_dump(size)) return false;
        std::memcpy(screen, data, kScreen);
        return true;
    }
    if (ext == ".tap") return tape_screen(data, size, screen);
    if (ext == ".sna") {
        if (size != 27 + kRam && size != 131103 && size != 147487) return false;
        std::memcpy(screen, data + 27, kScreen);
        return true;
    }
    if (ext == ".z80") return z80_screen(data, size, screen);
    if (ext == ".zx") {
        if (size != 49486) return false;
        std::memcpy(screen, data + 132, kScreen);
        return true;
    }
    return false;
}

bool spectrum_to_bmp(const std::string& bytes, const std::string& ext, const std::string& output) {
    uint8_t screen[kScreen];
    if (!spectrum_screen(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), ext.c_str(), screen))
        return false;
    return screen_to_bmp(screen, output);
}

Rgb screen_picture(const uint8_t* screen) {
    Rgb picture(tram::zx::kWidth, tram::zx::kHeight);
    for (int y = 0; y < tram::zx::kHeight; ++y)
        for (int x = 0; x < tram::zx::kWidth; ++x) {
            const tram::zx::Colour c = tram::zx::pixel(screen, x, y);
            picture.set(x, y, c.r, c.g, c.b);
        }
    return picture;
}

bool screen_to_bmp(const uint8_t* screen, const std::string& output) {
    return write_bmp(output, screen_picture(screen));
}

bool tap_to_scr(const std::string& bytes, const std::string& output) {
    uint8_t screen[kScreen];
    if (!tape_screen(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), screen)) return false;
    return write_file(output, std::string(reinterpret_cast<char*>(screen), kScreen));
}

bool scr_to_prg(const std::string& bytes, const std::string& output) {
    if (bytes.size() != kScreen) return false;
    return write_file(output, memory_image(reinterpret_cast<const uint8_t*>(bytes.data())));
}

bool prg_to_snapshot(const std::string& bytes, const std::string& ext, const std::string& output) {
    if (bytes.size() != kRam) return false;
    if (ext == ".sna") return write_file(output, sna(bytes));
    if (ext == ".z80") return write_file(output, z80(bytes));
    if (ext == ".zx") return write_file(output, zx(bytes));
    return false;
}

}  // namespace tmmisc
