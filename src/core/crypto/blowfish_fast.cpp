/*
 * Builds the bulk Blowfish routines in up to two variants and sends each call to the fastest one
 * the processor can run. The shared kernel header is included once per namespace, after that
 * namespace has defined the byte extractors and the number of blocks decrypted together. The
 * choice is made on first use and kept for the rest of the run.
 */
#include "core/crypto/blowfish_fast.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TARNWICK_BF_BMI 1
#endif

namespace tarnwick {
namespace {

namespace portable {

inline std::size_t ByteB(std::uint32_t x) {
    return (x >> 16) & 0xff;
}
inline std::size_t ByteC(std::uint32_t x) {
    return (x >> 8) & 0xff;
}
constexpr int kDecryptWays = 4;
#include "core/crypto/blowfish_fast_kernels.h"

// The names in this table resolve to this namespace's own copies of the routines.
const TBlowfishKernels kKernels = {"portable", CbcEncrypt, CbcDecrypt, ExpandKey};

}  // namespace portable

#ifdef TARNWICK_BF_BMI
// Each byte in one instruction: the round's longest path loses a step and the decryption an instruction
// per byte. Only called after the processor said it has BMI1.
#if defined(__clang__)  // clang ignores "#pragma GCC target"
#pragma clang attribute push(__attribute__((target("bmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi")
#endif
namespace bmi {

inline std::size_t ByteB(std::uint32_t x) {
    // Start bit 16, length 8: 0x12345678 gives 0x34, the same as the portable shift and mask.
    return _bextr_u64(x, 16, 8);
}
inline std::size_t ByteC(std::uint32_t x) {
    return _bextr_u64(x, 8, 8);
}
constexpr int kDecryptWays = 6;
#include "core/crypto/blowfish_fast_kernels.h"

const TBlowfishKernels kKernels = {"bmi", CbcEncrypt, CbcDecrypt, ExpandKey};

}  // namespace bmi
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

std::vector<const TBlowfishKernels*> FindKernels() {
    std::vector<const TBlowfishKernels*> kernels;
#ifdef TARNWICK_BF_BMI
    // Makes the processor data ready even if this runs during static initialisation, before the
    // runtime has set it up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("bmi")) kernels.push_back(&bmi::kKernels);
#endif
    // Added unconditionally and last, so the list is never empty and Fastest can take its front
    // element.
    kernels.push_back(&portable::kKernels);
    return kernels;
}

const TBlowfishKernels& Fastest() {
    static const TBlowfishKernels& fastest = *AvailableBlowfishKernels().front();
    return fastest;
}

}  // namespace

// The function-local static is filled once, even when several threads arrive together, and the
// returned reference stays valid until static objects are destroyed.
const std::vector<const TBlowfishKernels*>& AvailableBlowfishKernels() {
    static const std::vector<const TBlowfishKernels*> kernels = FindKernels();
    return kernels;
}

void CbcEncryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]) {
    Fastest().CbcEncrypt(core, in, out, blocks, iv);
}

void CbcDecryptBlocks(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                      std::uint8_t iv[8]) {
    Fastest().CbcDecrypt(core, in, out, blocks, iv);
}

void FastExpandKey(TBlowCore& core, const std::uint8_t* key, std::size_t length) {
    Fastest().ExpandKey(core, key, length);
}

}  // namespace tarnwick
