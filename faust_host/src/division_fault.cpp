// The processor raises one fault for a division by zero and for a quotient
// too large to hold (the smallest integer divided by -1), and the system
// reports both as a division by zero. The divisor the instruction names tells
// them apart: the instruction is DIV or IDIV (F6 or F7, ModRM reg 6 or 7)
// with its register or memory operand. A 32-bit remainder of the host's
// index checks' dividend by zero is such a check's trap.

#include "faust_host/guard.hpp"

#include <cstring>

namespace faust_host::guard {

namespace {

bool legacy_prefix(std::uint8_t b) {
    switch (b) {
    case 0x26:
    case 0x2e:
    case 0x36:
    case 0x3e:
    case 0x64:
    case 0x65: // segments
    case 0x66:
    case 0x67:
    case 0xf0:
    case 0xf2:
    case 0xf3:
        return true;
    default:
        return false;
    }
}

std::int64_t signed_bytes(const std::uint8_t* p, int n) {
    if (n == 1)
        return static_cast<std::int8_t>(p[0]);
    std::int32_t v = 0;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint64_t low_bytes(std::uint64_t v, int bytes) {
    return bytes == 8 ? v : v & ((std::uint64_t{1} << (8 * bytes)) - 1);
}

} // namespace

Trap division_fault(const std::uint8_t* code, const Registers& registers, Memory memory) {
    constexpr int longest = 15; // bytes of an instruction
    int i = 0;
    bool operand16 = false, address32 = false, thread_segment = false;
    for (; i < longest - 2 && legacy_prefix(code[i]); ++i) {
        operand16 = operand16 || code[i] == 0x66;
        address32 = address32 || code[i] == 0x67;
        thread_segment = thread_segment || code[i] == 0x64 || code[i] == 0x65;
    }
    std::uint8_t rex = 0;
    if ((code[i] & 0xf0) == 0x40)
        rex = code[i++];
    const std::uint8_t op = code[i++];
    if (op != 0xf6 && op != 0xf7)
        return Trap::division_by_zero;
    const std::uint8_t modrm = code[i++];
    const int mod = modrm >> 6, reg = (modrm >> 3) & 7, rm = modrm & 7;
    if (reg != 6 && reg != 7)
        return Trap::division_by_zero;
    const int bytes = op == 0xf6 ? 1 : (rex & 8) ? 8 : operand16 ? 2 : 4;
    const auto& r = registers.r;

    std::uint64_t divisor = 0;
    if (mod == 3) {
        // Without REX, byte registers 4 to 7 are AH, CH, DH and BH.
        if (bytes == 1 && rex == 0 && rm >= 4)
            divisor = (r[rm - 4] >> 8) & 0xff;
        else
            divisor = r[rm | ((rex & 1) << 3)];
    } else if (thread_segment) {
        // FS and GS add a base the registers don't show: the address can't
        // be worked out, and nothing is read.
        return Trap::division_by_zero;
    } else {
        std::uint64_t address = 0;
        bool rip_relative = false;
        if (rm == 4) {
            const std::uint8_t sib = code[i++];
            const int index = ((sib >> 3) & 7) | ((rex & 2) << 2);
            const int base = (sib & 7) | ((rex & 1) << 3);
            if (index != 4)
                address = r[index] << (sib >> 6);
            if ((sib & 7) == 5 && mod == 0) {
                address += static_cast<std::uint64_t>(signed_bytes(code + i, 4));
                i += 4;
            } else {
                address += r[base];
            }
        } else if (rm == 5 && mod == 0) {
            rip_relative = true;
        } else {
            address = r[rm | ((rex & 1) << 3)];
        }
        if (mod == 1 || mod == 2 || rip_relative) {
            const int n = mod == 1 ? 1 : 4;
            address += static_cast<std::uint64_t>(signed_bytes(code + i, n));
            i += n;
        }
        if (rip_relative) // from the end of the instruction, which has no immediate
            address += registers.rip + static_cast<std::uint64_t>(i);
        if (address32)
            address &= 0xffffffffu;
        const auto read = memory(address, bytes);
        if (!read)
            return Trap::division_by_zero;
        divisor = *read;
    }
    if (low_bytes(divisor, bytes) != 0)
        return Trap::division_overflow;
    // The dividend of a 32-bit division lies in EAX.
    const bool index_check =
        bytes == 4 && low_bytes(r[0], 4) == static_cast<std::uint32_t>(index_dividend);
    return index_check ? Trap::index_outside : Trap::division_by_zero;
}

} // namespace faust_host::guard
