// The fast Blowfish kernels, included once per instruction-set build inside that build's namespace (so
// no include guard). The includer defines ByteB(x) (bits 16..23) and ByteC(x) (bits 8..15) as size_t
// and kDecryptWays, the number of blocks decrypted side by side.

inline std::uint32_t LoadWord(const std::uint8_t* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);
    return __builtin_bswap32(word);
}

inline void StoreWord(std::uint32_t word, std::uint8_t* bytes) {
    word = __builtin_bswap32(word);
    std::memcpy(bytes, &word, 4);
}

// The round function over the four S-boxes laid out one after the other; the indexes are size_t so that
// each box's offset folds into the load's displacement.
inline std::uint32_t F(const std::uint32_t* s, std::uint32_t x) {
    const std::size_t a = x >> 24, d = x & 0xff;
    return ((s[a] + s[256 + ByteB(x)]) ^ s[512 + ByteC(x)]) + s[768 + d];
}

// One half round. The key word goes into the target first, off the path that waits for the loads.
inline void Half(std::uint32_t& target, std::uint32_t source, std::uint32_t key, const std::uint32_t* s) {
    target ^= key;
    target ^= F(s, source);
}

inline void EncipherWords(const std::uint32_t* p, const std::uint32_t* s, std::uint32_t& left,
                          std::uint32_t& right) {
    std::uint32_t l = left ^ p[0];
    std::uint32_t r = right;
#pragma GCC unroll 8
    for (int i = 1; i <= 15; i += 2) {
        Half(r, l, p[i], s);
        Half(l, r, p[i + 1], s);
    }
    left = r ^ p[17];
    right = l;
}

void CbcEncrypt(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t iv[8]) {
    const std::uint32_t* p = core.P;
    const std::uint32_t* s = &core.S[0][0];
    std::uint32_t left = LoadWord(iv);
    std::uint32_t right = LoadWord(iv + 4);
    for (std::size_t b = 0; b < blocks; ++b, in += 8, out += 8) {
        left ^= LoadWord(in);
        right ^= LoadWord(in + 4);
        EncipherWords(p, s, left, right);
        StoreWord(left, out);
        StoreWord(right, out + 4);
    }
    StoreWord(left, iv);
    StoreWord(right, iv + 4);
}

// Decrypts the first (blocks / N) * N blocks, N side by side; returns how many. prevLeft and prevRight
// are the chaining register, the cipher block before in.
template <int N>
std::size_t DecryptRun(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                       std::uint32_t& prevLeft, std::uint32_t& prevRight) {
    const std::uint32_t* p = core.P;
    const std::uint32_t* s = &core.S[0][0];
    const std::size_t runs = blocks / N;
    for (std::size_t run = 0; run < runs; ++run, in += 8 * N, out += 8 * N) {
        std::uint32_t l[N], r[N];
#pragma GCC unroll 8
        for (int j = 0; j < N; ++j) {
            l[j] = LoadWord(in + 8 * j) ^ p[17];
            r[j] = LoadWord(in + 8 * j + 4);
        }
#pragma GCC unroll 8
        for (int i = 16; i >= 2; i -= 2) {
#pragma GCC unroll 8
            for (int j = 0; j < N; ++j) Half(r[j], l[j], p[i], s);
#pragma GCC unroll 8
            for (int j = 0; j < N; ++j) Half(l[j], r[j], p[i - 1], s);
        }
        // Written last block first, so that in place each block's predecessor is still cipher text.
        const std::uint32_t nextLeft = LoadWord(in + 8 * (N - 1));
        const std::uint32_t nextRight = LoadWord(in + 8 * (N - 1) + 4);
#pragma GCC unroll 8
        for (int j = N - 1; j >= 1; --j) {
            StoreWord(r[j] ^ p[0] ^ LoadWord(in + 8 * (j - 1)), out + 8 * j);
            StoreWord(l[j] ^ LoadWord(in + 8 * (j - 1) + 4), out + 8 * j + 4);
        }
        StoreWord(r[0] ^ p[0] ^ prevLeft, out);
        StoreWord(l[0] ^ prevRight, out + 4);
        prevLeft = nextLeft;
        prevRight = nextRight;
    }
    return runs * N;
}

void CbcDecrypt(const TBlowCore& core, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks,
                std::uint8_t iv[8]) {
    std::uint32_t prevLeft = LoadWord(iv);
    std::uint32_t prevRight = LoadWord(iv + 4);
    std::size_t done = DecryptRun<kDecryptWays>(core, in, out, blocks, prevLeft, prevRight);
    // The rest of a chunk (512 blocks) in the widest steps that fit.
    done += DecryptRun<4>(core, in + 8 * done, out + 8 * done, blocks - done, prevLeft, prevRight);
    done += DecryptRun<2>(core, in + 8 * done, out + 8 * done, blocks - done, prevLeft, prevRight);
    DecryptRun<1>(core, in + 8 * done, out + 8 * done, blocks - done, prevLeft, prevRight);
    StoreWord(prevLeft, iv);
    StoreWord(prevRight, iv + 4);
}

void ExpandKey(TBlowCore& core, const std::uint8_t* key, std::size_t length) {
    std::memcpy(core.P, kBlowfishInitP, sizeof core.P);
    std::memcpy(core.S, kBlowfishInitS, sizeof core.S);
    std::size_t i = 0;
    for (std::uint32_t& word : core.P) {
        std::uint32_t k = 0;
        for (int byte = 0; byte < 4; ++byte) {
            k = (k << 8) | key[i];
            i = i + 1 == length ? 0 : i + 1;
        }
        word ^= k;
    }
    std::uint32_t* p = core.P;
    std::uint32_t* s = &core.S[0][0];
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (int j = 0; j < 18; j += 2) {
        EncipherWords(p, s, left, right);
        p[j] = left;
        p[j + 1] = right;
    }
    // P no longer changes: a copy the stores into S cannot touch lets its loads run ahead of them.
    std::uint32_t pk[18];
    std::memcpy(pk, p, sizeof pk);
    for (int j = 0; j < 4 * 256; j += 2) {
        EncipherWords(pk, s, left, right);
        s[j] = left;
        s[j + 1] = right;
    }
    SecureWipe(pk, sizeof pk);
}
