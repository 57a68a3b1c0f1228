// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/nnue/net.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define QUORVEX_NET_X86 1
#endif

bool netLoaded = false;
int netGeneration = 1;
bool netUseSimd = false;
bool netUseVnni = false;

static bool LoadBuiltInNetAs(bool inPlace);

namespace {

// Lowest byte first, whatever the machine's own order: bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
// The top byte is widened to unsigned before its shift, which could otherwise reach an int's sign
// bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// The payload's parts: the first layer's bias, its rows in use, and the dense layers, which lie
// in Net as in the file.
constexpr uint32_t kDenseBytes = sizeof(Net::l2Weights) + sizeof(Net::l2Bias) + sizeof(Net::l3Weights) +
                                 sizeof(Net::l3Bias) + sizeof(Net::outWeights) + sizeof(Net::outBias);
static_assert(offsetof(Net, outBias) + sizeof(Net::outBias) - offsetof(Net, l2Weights) == kDenseBytes,
              "Net's dense layers packed in the file's order");
constexpr uint32_t PayloadBytes(int layout) {
  return sizeof(Net::ftBias) + uint32_t(layout == kNetKing ? kNetMostFeatures : kNetPieceFeatures) * kNetHidden * 2 +
         kDenseBytes;
}
constexpr uint32_t HeaderBytes(uint32_t version) { return version >= kNetLayoutVersion ? 44 : 36; }
constexpr uint32_t kMostFileBytes = HeaderBytes(kNetLayoutVersion) + PayloadBytes(kNetKing);

// A file's header, as read: what the file says it holds.
struct NetHeader {
  uint32_t version, layout, buckets, features, hidden, l2, l3, payload, checksum;
  int32_t scale;
  uint32_t bytes;  // the header's own size
};

// The header of a file of size bytes; false when it is not one of a net file.
bool ReadHeader(const uint8_t* b, uint32_t size, NetHeader& h) {
  if (size < 36 || memcmp(b, "QXNN", 4)) return false;
  h.version = ReadU32(b + 4);
  h.bytes = HeaderBytes(h.version);
  if (h.version < 1 || size < h.bytes) return false;
  uint32_t v[9];
  const int count = h.version >= kNetLayoutVersion ? 9 : 7;
  for (int i = 0; i < count; i++) v[i] = ReadU32(b + 8 + 4 * i);
  if (count == 7) {  // before version 3 every net was plain
    h.layout = kNetPlain, h.buckets = 1;
    h.features = v[0], h.hidden = v[1], h.l2 = v[2], h.l3 = v[3], h.scale = int32_t(v[4]), h.payload = v[5];
  } else {
    h.layout = v[0], h.buckets = v[1], h.features = v[2], h.hidden = v[3], h.l2 = v[4], h.l3 = v[5];
    h.scale = int32_t(v[6]), h.payload = v[7];
  }
  h.checksum = ReadU32(b + h.bytes - 4);
  return true;
}

// Whether the header describes a net of a layout and shape this engine evaluates.
bool ShapeIsOurs(const NetHeader& h) {
  const bool plain = h.layout == kNetPlain && h.buckets == 1 && h.features == uint32_t(kNetPieceFeatures);
  const bool king = h.layout == kNetKing && h.buckets == uint32_t(kNetKingBuckets) &&
                    h.features == uint32_t(kNetMostFeatures) && h.version >= kNetLayoutVersion;
  return (plain || king) && h.version <= kNetLayoutVersion && h.hidden == uint32_t(kNetHidden) &&
         h.l2 == uint32_t(kNetL2) && h.l3 == uint32_t(kNetL3) && h.payload == PayloadBytes(int(h.layout));
}

// The score scale a net may have: 1 to 1000 search units for an output of 1.0 (a trained net
// has about 90), times 16 as the header writes it.
constexpr int32_t kLeastScoreScale = 16, kMostScoreScale = 16 * 1000;

uint32_t Fnv1a(const uint8_t* p, uint32_t n, uint32_t h = 2166136261u) {
  for (uint32_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

// The checksum covers the whole header before it (the scale too), then the payload; version 1's
// the payload alone.
uint32_t FileChecksum(const uint8_t* file, const NetHeader& h) {
  if (h.version == 1) return Fnv1a(file + h.bytes, h.payload);
  return Fnv1a(file + h.bytes, h.payload, Fnv1a(file, h.bytes - 4));
}

// Little-endian arrays in and out of the payload.
template <typename T>
const uint8_t* ReadArray(const uint8_t* p, T* out, int n) {
  for (int i = 0; i < n; i++) {
    uint32_t v = 0;
    for (unsigned b = 0; b < sizeof(T); b++) v |= uint32_t(p[b]) << (8 * b);
    // The narrowing restores the sign: for a 16-bit T the bytes FE FF make v 65534, which becomes
    // -2.
    out[i] = T(v);
    p += sizeof(T);
  }
  return p;
}
template <typename T>
uint8_t* WriteArray(uint8_t* p, const T* in, int n) {
  for (int i = 0; i < n; i++) {
    const uint32_t v = uint32_t(in[i]);
    for (unsigned b = 0; b < sizeof(T); b++) p[b] = uint8_t(v >> (8 * b));
    p += sizeof(T);
  }
  return p;
}

uint8_t fileBuffer[kMostFileBytes + 1];

// Whether a dense layer's every sum stays within 32 bits whatever its inputs (0..kNetActMax):
// a net that could overflow one is no net of ours.
template <int kIn>
bool SumsFit(const int16_t (*weights)[kIn], const int32_t* bias, int rows) {
  for (int o = 0; o < rows; o++) {
    int64_t most = bias[o] < 0 ? -int64_t(bias[o]) : bias[o];
    for (int i = 0; i < kIn; i++) most += int64_t(kNetActMax) * (weights[o][i] < 0 ? -weights[o][i] : weights[o][i]);
    if (most > INT32_MAX) return false;
  }
  return true;
}

inline int Clamp(int v) { return v < 0 ? 0 : v > kNetActMax ? kNetActMax : v; }

int PortableOutput(const Net& net, const int16_t* own, const int16_t* foe) {
  int16_t in[2 * kNetHidden];
  for (int i = 0; i < kNetHidden; i++) {
    in[i] = int16_t(Clamp(own[i]));
    in[kNetHidden + i] = int16_t(Clamp(foe[i]));
  }
  int16_t h2[kNetL2];
  for (int o = 0; o < kNetL2; o++) {
    int32_t s = net.l2Bias[o];
    for (int i = 0; i < 2 * kNetHidden; i++) s += int32_t(in[i]) * net.l2Weights[o][i];
    h2[o] = int16_t(Clamp(s >> kNetWeightShift));
  }
  int16_t h3[kNetL3];
  for (int o = 0; o < kNetL3; o++) {
    int32_t s = net.l3Bias[o];
    for (int i = 0; i < kNetL2; i++) s += int32_t(h2[i]) * net.l3Weights[o][i];
    h3[o] = int16_t(Clamp(s >> kNetWeightShift));
  }
  int32_t s = net.outBias;
  for (int i = 0; i < kNetL3; i++) s += int32_t(h3[i]) * net.outWeights[i];
  return s;
}

#ifdef QUORVEX_NET_X86
#define QX_AVX2 __attribute__((target("avx2"), always_inline)) inline

QX_AVX2 __m256i Load(const void* p) { return _mm256_load_si256(static_cast<const __m256i*>(p)); }

QX_AVX2 int32_t SumLanes(__m256i v) {
  __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
  return _mm_cvtsi128_si32(x);
}

// Eight registers of eight partial sums to the eight totals, s[0]'s first: three rounds of
// pairwise adds, then the two halves of each register joined.
QX_AVX2 __m256i SumEight(const __m256i* s) {
  const __m256i a = _mm256_hadd_epi32(_mm256_hadd_epi32(s[0], s[1]), _mm256_hadd_epi32(s[2], s[3]));
  const __m256i b = _mm256_hadd_epi32(_mm256_hadd_epi32(s[4], s[5]), _mm256_hadd_epi32(s[6], s[7]));
  return _mm256_add_epi32(_mm256_permute2x128_si256(a, b, 0x20), _mm256_permute2x128_si256(a, b, 0x31));
}

// (bias + sums) >> kNetWeightShift, clamped to 0..kNetActMax: a hidden layer's activations.
QX_AVX2 __m256i Activate(__m256i sums, const int32_t* bias) {
  const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(sums, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bias))),
                                      kNetWeightShift);
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(kNetActMax));
}

// Two registers of eight 32-bit values to one of sixteen 16-bit ones, in order.
QX_AVX2 __m256i Narrow(__m256i lo, __m256i hi) {
  return _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8);
}

// The second layer, eight outputs at a time, each register the running sums of one output.
// From 16-bit inputs (any weights): 16 products a register, two a 32-bit lane.
QX_AVX2 void SecondLayerWords(const Net& net, const int16_t* in, __m256i* h2) {
  for (int half = 0; half < kNetL2 / 8; half++) {
    __m256i s[8];
    for (int o = 0; o < 8; o++) s[o] = _mm256_setzero_si256();
    for (int i = 0; i < 2 * kNetHidden; i += 16) {
      const __m256i x = Load(in + i);
#pragma GCC unroll 8
      for (int o = 0; o < 8; o++) s[o] = _mm256_add_epi32(s[o], _mm256_madd_epi16(x, Load(net.l2Weights[8 * half + o] + i)));
    }
    h2[half] = Activate(SumEight(s), net.l2Bias + 8 * half);
  }
}

// From byte inputs with the weights as bytes (when they fit): 32 products a register, four a
// 16-bit lane before they are widened, which l2FitsBytes says cannot overflow.
QX_AVX2 void SecondLayerBytes(const Net& net, const uint8_t* in, __m256i* h2) {
  const __m256i ones = _mm256_set1_epi16(1);
  for (int half = 0; half < kNetL2 / 8; half++) {
    __m256i s[8];
    for (int o = 0; o < 8; o++) s[o] = _mm256_setzero_si256();
    for (int i = 0; i < 2 * kNetHidden; i += 64) {
      const __m256i x0 = Load(in + i), x1 = Load(in + i + 32);
#pragma GCC unroll 8
      for (int o = 0; o < 8; o++) {
        const int8_t* w = net.l2Bytes[8 * half + o] + i;
        const __m256i p = _mm256_add_epi16(_mm256_maddubs_epi16(x0, Load(w)), _mm256_maddubs_epi16(x1, Load(w + 32)));
        s[o] = _mm256_add_epi32(s[o], _mm256_madd_epi16(p, ones));
      }
    }
    h2[half] = Activate(SumEight(s), net.l2Bias + 8 * half);
  }
}

// The same with AVX-VNNI, where one instruction forms the four byte products of each 32-bit lane
// and adds them to it exactly: a third of the instructions, and the same sums.
__attribute__((target("avx2,avxvnni"))) void SecondLayerVnni(const Net& net, const uint8_t* in, __m256i* h2) {
  for (int half = 0; half < kNetL2 / 8; half++) {
    __m256i s[8];
    for (int o = 0; o < 8; o++) s[o] = _mm256_setzero_si256();
    for (int i = 0; i < 2 * kNetHidden; i += 32) {
      const __m256i x = Load(in + i);
#pragma GCC unroll 8
      for (int o = 0; o < 8; o++) s[o] = _mm256_dpbusd_avx_epi32(s[o], x, Load(net.l2Bytes[8 * half + o] + i));
    }
    h2[half] = Activate(SumEight(s), net.l2Bias + 8 * half);
  }
}

__attribute__((target("avx2"))) int SimdOutput(const Net& net, const int16_t* own, const int16_t* foe) {
  static_assert(kNetL2 == 16 && kNetL3 % 8 == 0 && kNetHidden % 32 == 0, "the kernels' shapes");
  __m256i h2[2];
  if (net.l2FitsBytes) {
    // Clamped to 0..255 and narrowed to bytes in one step.
    alignas(32) uint8_t in[2 * kNetHidden];
    for (int side = 0; side < 2; side++) {
      const int16_t* acc = side ? foe : own;
      for (int i = 0; i < kNetHidden; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(acc + i + 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(in + side * kNetHidden + i),
                           _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
      }
    }
    if (netUseVnni)
      SecondLayerVnni(net, in, h2);
    else
      SecondLayerBytes(net, in, h2);
  } else {
    alignas(32) int16_t in[2 * kNetHidden];
    const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(kNetActMax);
    for (int i = 0; i < kNetHidden; i += 16) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(foe + i));
      _mm256_store_si256(reinterpret_cast<__m256i*>(in + i), _mm256_min_epi16(_mm256_max_epi16(a, zero), top));
      _mm256_store_si256(reinterpret_cast<__m256i*>(in + kNetHidden + i),
                         _mm256_min_epi16(_mm256_max_epi16(b, zero), top));
    }
    SecondLayerWords(net, in, h2);
  }
  // The third layer: all sixteen inputs in one register, eight outputs reduced together.
  const __m256i x = Narrow(h2[0], h2[1]);
  __m256i h3[kNetL3 / 8];
  for (int q = 0; q < kNetL3 / 8; q++) {
    __m256i s[8];
#pragma GCC unroll 8
    for (int o = 0; o < 8; o++)
      s[o] = _mm256_madd_epi16(x, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(net.l3Weights[8 * q + o])));
    h3[q] = Activate(SumEight(s), net.l3Bias + 8 * q);
  }
  // The output: one sum over the third layer's activations.
  __m256i sum = _mm256_setzero_si256();
  for (int q = 0; q < kNetL3 / 8; q += 2)
    sum = _mm256_add_epi32(sum, _mm256_madd_epi16(Narrow(h3[q], h3[q + 1]),
                                                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(net.outWeights + 8 * q))));
  return net.outBias + SumLanes(sum);
}

// Both acc and row must be 32-byte aligned. The addition wraps instead of saturating, so SimdSub
// undoes it exactly and the order of features does not matter.
__attribute__((target("avx2"))) void SimdAdd(int16_t* acc, const int16_t* row) {
  for (int i = 0; i < kNetHidden; i += 16) {
    __m256i* a = reinterpret_cast<__m256i*>(acc + i);
    _mm256_store_si256(a, _mm256_add_epi16(_mm256_load_si256(a),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(row + i))));
  }
}

__attribute__((target("avx2"))) void SimdSub(int16_t* acc, const int16_t* row) {
  for (int i = 0; i < kNetHidden; i += 16) {
    __m256i* a = reinterpret_cast<__m256i*>(acc + i);
    _mm256_store_si256(a, _mm256_sub_epi16(_mm256_load_si256(a),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(row + i))));
  }
}
// The bias and the rows summed a block of registers at a time, each block stored once.
__attribute__((target("avx2"))) void SimdSum(const Net& net, int16_t* acc, const int* features, int count) {
  constexpr int kBlock = 8 * 16;
  static_assert(kNetHidden % kBlock == 0, "the sum's blocks");
  for (int at = 0; at < kNetHidden; at += kBlock) {
    __m256i s[8];
#pragma GCC unroll 8
    for (int r = 0; r < 8; r++) s[r] = Load(net.ftBias + at + 16 * r);
    for (int i = 0; i < count; i++) {
      const int16_t* row = net.ftWeights[features[i]] + at;
#pragma GCC unroll 8
      for (int r = 0; r < 8; r++) s[r] = _mm256_add_epi16(s[r], Load(row + 16 * r));
    }
#pragma GCC unroll 8
    for (int r = 0; r < 8; r++) _mm256_store_si256(reinterpret_cast<__m256i*>(acc + at + 16 * r), s[r]);
  }
}

// The three rows are applied register by register, so that the sums never go to memory between
// them.
__attribute__((target("avx2"))) void SimdMove(const int16_t* prev, int16_t* next, const int16_t* gone,
                                              const int16_t* come, const int16_t* taken) {
  if (taken) {
    for (int i = 0; i < kNetHidden; i += 16) {
      const __m256i v = _mm256_sub_epi16(_mm256_add_epi16(_mm256_sub_epi16(Load(prev + i), Load(gone + i)), Load(come + i)),
                                         Load(taken + i));
      _mm256_store_si256(reinterpret_cast<__m256i*>(next + i), v);
    }
  } else {
    for (int i = 0; i < kNetHidden; i += 16) {
      const __m256i v = _mm256_add_epi16(_mm256_sub_epi16(Load(prev + i), Load(gone + i)), Load(come + i));
      _mm256_store_si256(reinterpret_cast<__m256i*>(next + i), v);
    }
  }
}
#endif

// Built in: the shipped net (default_net.cpp), already in activeNet where the build put it there.
struct DefaultNetLoader {
  DefaultNetLoader() {
    netUseSimd = NetSimdAvailable();
    netUseVnni = NetVnniAvailable();
    if (!(kNetOnAtStart && LoadBuiltInNetAs(DefaultNetInPlace()))) netLoaded = false;
  }
} defaultNetLoader;

}  // namespace

void PrepareNet(Net& net) {
  // Four products share a 16-bit lane in the byte kernel: inputs i + 2k, i + 2k + 1 and the
  // two 32 further on, for i a multiple of 64 and k in 0..15.
  bool fits = true;
  for (int o = 0; o < kNetL2; o++)
    for (int i = 0; i < 2 * kNetHidden; i += 64)
      for (int k = 0; k < 32; k += 2) {
        const int group[4] = {i + k, i + k + 1, i + 32 + k, i + 33 + k};
        int up = 0, down = 0;
        // Without branches: it runs at every start.
        for (int j : group) {
          const int w = net.l2Weights[o][j];
          fits &= w >= -128 && w <= 127;
          up += w > 0 ? w : 0;
          down += w < 0 ? -w : 0;
        }
        fits &= kNetActMax * up <= 32767 && kNetActMax * down <= 32768;
      }
  for (int o = 0; o < kNetL2; o++)
    for (int i = 0; i < 2 * kNetHidden; i++) net.l2Bytes[o][i] = int8_t(fits ? net.l2Weights[o][i] : 0);
  net.l2FitsBytes = fits;
}

// Clears the first layer's rows past those of layout, as a net of a bigger layout may have left
// them: two nets of the same weights are the same bytes.
static void ClearUnusedRows(Net& net, int layout) {
  const int used = NetFeatureCount(layout);
  if (net.layout != kNetPlain || layout != kNetPlain)
    memset(net.ftWeights[used], 0, sizeof net.ftWeights - size_t(used) * sizeof net.ftWeights[0]);
}

bool LoadBuiltInNet() { return LoadBuiltInNetAs(false); }

// inPlace: activeNet holds the built-in net's arrays and scale already, as it does at start.
static bool LoadBuiltInNetAs(bool inPlace) {
  const uint8_t* bytes = DefaultNetBytes();
  const uint32_t size = DefaultNetSize();
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The built-in net's checksum is the tests' to check (the file cannot change after the
  // build): at start only its shape is read, and its arrays copied as they are.
  NetHeader h;
  if (!bytes || !ReadHeader(bytes, size, h) || !ShapeIsOurs(h) || size != h.bytes + h.payload) return false;
  const int layout = int(h.layout);
  // default_net.cpp lays out a plain file of version 2 in place; any other is copied.
  if (!inPlace || layout != kNetPlain || h.bytes != kNetHeaderBytes) {
    const uint32_t rows = uint32_t(NetFeatureCount(layout)) * kNetHidden * 2;
    ClearUnusedRows(activeNet, layout);
    const uint8_t* p = bytes + h.bytes;
    memcpy(activeNet.ftBias, p, sizeof activeNet.ftBias);
    memcpy(activeNet.ftWeights, p + sizeof activeNet.ftBias, rows);
    memcpy(activeNet.l2Weights, p + sizeof activeNet.ftBias + rows, kDenseBytes);
    activeNet.scoreScale = h.scale;
    activeNet.layout = layout;
  }
  PrepareNet(activeNet);
  netLoaded = true;
  netGeneration++;
  return true;
#else
  return LoadNetBytes(bytes, size);
#endif
}

void ResetNet() {
  // With kNetOnAtStart false the load is not even tried. Either way a net loaded earlier from a
  // file does not stay in use.
  if (!(kNetOnAtStart && LoadBuiltInNet())) netLoaded = false;
}

// The AVX2 functions are compiled by attribute whatever the build's target, so the processor must
// be asked before any of them is called.
bool NetSimdAvailable() {
#ifdef QUORVEX_NET_X86
  // Called from a static constructor, maybe before the runtime's own: initialize first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool NetVnniAvailable() {
#ifdef QUORVEX_NET_X86
  // AVX-VNNI is bit 4 of EAX in CPUID leaf 7, subleaf 1 (asked directly: not every compiler's
  // __builtin_cpu_supports knows its name).
  unsigned a = 0, b = 0, c = 0, d = 0;
  return NetSimdAvailable() && __get_cpuid_count(7, 1, &a, &b, &c, &d) && (a >> 4 & 1);
#else
  return false;
#endif
}

bool LoadNetBytes(const uint8_t* bytes, uint32_t size) {
  // Nets written before the header was checksummed (version 1) still load, their scale held to
  // the same range, and so do plain nets of version 2 beside the layouts of version 3.
  NetHeader h;
  if (!bytes || !ReadHeader(bytes, size, h) || !ShapeIsOurs(h) || size != h.bytes + h.payload ||
      h.checksum != FileChecksum(bytes, h))
    return false;
  if (h.scale < kLeastScoreScale || h.scale > kMostScoreScale) return false;
  // Read aside first: a net refused leaves the one in use whole.
  static Net n;
  const int layout = int(h.layout);
  ClearUnusedRows(n, layout);
  n.layout = layout;
  n.scoreScale = h.scale;
  const uint8_t* p = bytes + h.bytes;
  p = ReadArray(p, n.ftBias, kNetHidden);
  p = ReadArray(p, &n.ftWeights[0][0], NetFeatureCount(layout) * kNetHidden);
  p = ReadArray(p, &n.l2Weights[0][0], kNetL2 * 2 * kNetHidden);
  p = ReadArray(p, n.l2Bias, kNetL2);
  p = ReadArray(p, &n.l3Weights[0][0], kNetL3 * kNetL2);
  p = ReadArray(p, n.l3Bias, kNetL3);
  p = ReadArray(p, n.outWeights, kNetL3);
  ReadArray(p, &n.outBias, 1);
  const int16_t(*outRow)[kNetL3] = &n.outWeights;
  if (!SumsFit(n.l2Weights, n.l2Bias, kNetL2) || !SumsFit(n.l3Weights, n.l3Bias, kNetL3) || !SumsFit(outRow, &n.outBias, 1))
    return false;
  PrepareNet(n);
  activeNet = n;
  netLoaded = true;
  netGeneration++;
  return true;
}

// Opened as the book is: O_NONBLOCK, as opening a FIFO would wait for a writer, and a regular
// file only, as a FIFO, a terminal or /dev/stdin would wait for bytes (or take the GUI's).
bool LoadNetFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  uint32_t got = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= off_t(kMostFileBytes)) {
    while (got < sizeof fileBuffer) {
      const ssize_t n = read(fd, fileBuffer + got, sizeof fileBuffer - got);
      if (n <= 0) break;
      got += uint32_t(n);
    }
  }
  close(fd);
  return LoadNetBytes(fileBuffer, got);
}

bool SaveNetFile(const Net& net, const char* path) {
  uint8_t* b = fileBuffer;
  const int layout = net.layout == kNetKing ? kNetKing : kNetPlain;
  NetHeader h;
  h.version = layout == kNetPlain ? kNetVersion : kNetLayoutVersion;
  h.bytes = HeaderBytes(h.version);
  h.payload = PayloadBytes(layout);
  memcpy(b, "QXNN", 4);
  const uint32_t features = uint32_t(NetFeatureCount(layout)), scale = uint32_t(net.scoreScale);
  const uint32_t plain[] = {kNetVersion, features, kNetHidden, kNetL2, kNetL3, scale, h.payload};
  const uint32_t king[] = {kNetLayoutVersion, uint32_t(layout), kNetKingBuckets, features, kNetHidden, kNetL2, kNetL3,
                           scale, h.payload};
  const uint32_t* header = layout == kNetPlain ? plain : king;
  for (uint32_t i = 0; i < h.bytes / 4 - 2; i++) WriteU32(b + 4 + 4 * i, header[i]);
  uint8_t* p = b + h.bytes;
  p = WriteArray(p, net.ftBias, kNetHidden);
  p = WriteArray(p, &net.ftWeights[0][0], int(features) * kNetHidden);
  p = WriteArray(p, &net.l2Weights[0][0], kNetL2 * 2 * kNetHidden);
  p = WriteArray(p, net.l2Bias, kNetL2);
  p = WriteArray(p, &net.l3Weights[0][0], kNetL3 * kNetL2);
  p = WriteArray(p, net.l3Bias, kNetL3);
  p = WriteArray(p, net.outWeights, kNetL3);
  WriteArray(p, &net.outBias, 1);
  WriteU32(b + h.bytes - 4, FileChecksum(b, h));
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  const uint32_t total = h.bytes + h.payload;
  const bool ok = fwrite(b, 1, total, f) == total;
  return fclose(f) == 0 && ok;
}

int NetOutput(const Net& net, const int16_t* own, const int16_t* foe) {
#ifdef QUORVEX_NET_X86
  const int raw = netUseSimd ? SimdOutput(net, own, foe) : PortableOutput(net, own, foe);
#else
  const int raw = PortableOutput(net, own, foe);
#endif
  // Kept clear of the mate range, as the hand-made evaluation is, whatever the net computes.
  const int64_t score = int64_t(raw) * net.scoreScale / (16 * kNetActMax * kNetWeightOne);
  return int(score > kNetScoreLimit ? kNetScoreLimit : score < -kNetScoreLimit ? -kNetScoreLimit : score);
}

// acc is one point of view's sums, so a piece put on the board takes two calls, with a different
// feature index for each view.
void NetAddFeature(const Net& net, int16_t* acc, int feature) {
  const int16_t* row = net.ftWeights[feature];
#ifdef QUORVEX_NET_X86
  if (netUseSimd) return SimdAdd(acc, row);
#endif
  for (int i = 0; i < kNetHidden; i++) acc[i] = int16_t(acc[i] + row[i]);
}

void NetSubFeature(const Net& net, int16_t* acc, int feature) {
  const int16_t* row = net.ftWeights[feature];
#ifdef QUORVEX_NET_X86
  if (netUseSimd) return SimdSub(acc, row);
#endif
  // Exactly reverses NetAddFeature, which lets a stack of moves end at the same sums as a fresh
  // count of the board.
  for (int i = 0; i < kNetHidden; i++) acc[i] = int16_t(acc[i] - row[i]);
}

void NetSumFeatures(const Net& net, int16_t* acc, const int* features, int count) {
#ifdef QUORVEX_NET_X86
  if (netUseSimd) return SimdSum(net, acc, features, count);
#endif
  memcpy(acc, net.ftBias, sizeof net.ftBias);
  for (int i = 0; i < count; i++) {
    const int16_t* row = net.ftWeights[features[i]];
    for (int j = 0; j < kNetHidden; j++) acc[j] = int16_t(acc[j] + row[j]);
  }
}

void NetMoveFeatures(const Net& net, const int16_t* prev, int16_t* next, int gone, int come, int taken) {
  const int16_t *g = net.ftWeights[gone], *c = net.ftWeights[come], *t = taken >= 0 ? net.ftWeights[taken] : nullptr;
#ifdef QUORVEX_NET_X86
  if (netUseSimd) return SimdMove(prev, next, g, c, t);
#endif
  for (int i = 0; i < kNetHidden; i++) next[i] = int16_t(prev[i] - g[i] + c[i] - (t ? t[i] : 0));
}
