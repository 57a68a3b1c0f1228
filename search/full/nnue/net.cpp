// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/full/nnue/net.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUORVEX_NET_X86 1
#endif


Net activeNet;
bool netLoaded = false;
int netGeneration = 1;
bool netUseSimd = false;

namespace {

constexpr uint32_t kHeaderBytes = 36;
constexpr uint32_t kPayloadBytes = sizeof(Net::ftBias) + sizeof(Net::ftWeights) + sizeof(Net::l2Weights) +
                                   sizeof(Net::l2Bias) + sizeof(Net::l3Weights) + sizeof(Net::l3Bias) +
                                   sizeof(Net::outWeights) + sizeof(Net::outBias);
constexpr uint32_t kFileBytes = kHeaderBytes + kPayloadBytes;

uint32_t Fnv1a(const uint8_t* p, uint32_t n) {
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < n; i++) h = (h ^ p[i]) * 16777619u;
  return h;
}

uint32_t ReadU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Little-endian arrays in and out of the payload.
template <typename T>
const uint8_t* ReadArray(const uint8_t* p, T* out, int n) {
  for (int i = 0; i < n; i++) {
    uint32_t v = 0;
    for (unsigned b = 0; b < sizeof(T); b++) v |= uint32_t(p[b]) << (8 * b);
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

uint8_t fileBuffer[kFileBytes + 1];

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
__attribute__((target("avx2"))) inline int32_t SumLanes(__m256i v) {
  __m128i x = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0x4E));
  x = _mm_add_epi32(x, _mm_shuffle_epi32(x, 0xB1));
  return _mm_cvtsi128_si32(x);
}

__attribute__((target("avx2"))) int SimdOutput(const Net& net, const int16_t* own, const int16_t* foe) {
  alignas(32) int16_t in[2 * kNetHidden];
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(kNetActMax);
  for (int i = 0; i < kNetHidden; i += 16) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(own + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(foe + i));
    _mm256_store_si256(reinterpret_cast<__m256i*>(in + i), _mm256_min_epi16(_mm256_max_epi16(a, zero), top));
    _mm256_store_si256(reinterpret_cast<__m256i*>(in + kNetHidden + i),
                       _mm256_min_epi16(_mm256_max_epi16(b, zero), top));
  }
  // Four outputs a pass, so that each load of the inputs serves four rows.
  alignas(32) int16_t h2[kNetL2];
  static_assert(kNetL2 % 4 == 0, "outputs go four at a time");
  for (int o = 0; o < kNetL2; o += 4) {
    __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
    const int16_t *w0 = net.l2Weights[o], *w1 = net.l2Weights[o + 1], *w2 = net.l2Weights[o + 2],
                  *w3 = net.l2Weights[o + 3];
    for (int i = 0; i < 2 * kNetHidden; i += 16) {
      const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(in + i));
      s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(w0 + i))));
      s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(w1 + i))));
      s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(w2 + i))));
      s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(x, _mm256_load_si256(reinterpret_cast<const __m256i*>(w3 + i))));
    }
    h2[o] = int16_t(Clamp((net.l2Bias[o] + SumLanes(s0)) >> kNetWeightShift));
    h2[o + 1] = int16_t(Clamp((net.l2Bias[o + 1] + SumLanes(s1)) >> kNetWeightShift));
    h2[o + 2] = int16_t(Clamp((net.l2Bias[o + 2] + SumLanes(s2)) >> kNetWeightShift));
    h2[o + 3] = int16_t(Clamp((net.l2Bias[o + 3] + SumLanes(s3)) >> kNetWeightShift));
  }
  int16_t h3[kNetL3];
  for (int o = 0; o < kNetL3; o++) {
    __m256i sum = _mm256_setzero_si256();
    const int16_t* w = net.l3Weights[o];
    for (int i = 0; i < kNetL2; i += 16)
      sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_load_si256(reinterpret_cast<const __m256i*>(h2 + i)),
                                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + i))));
    h3[o] = int16_t(Clamp((net.l3Bias[o] + SumLanes(sum)) >> kNetWeightShift));
  }
  int32_t s = net.outBias;
  for (int i = 0; i < kNetL3; i++) s += int32_t(h3[i]) * net.outWeights[i];
  return s;
}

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
#endif

// Built in: the shipped net (default_net.cpp), read once at start.
struct DefaultNetLoader {
  DefaultNetLoader() {
    netUseSimd = NetSimdAvailable();
    ResetNet();
  }
} defaultNetLoader;

}  // namespace

bool LoadBuiltInNet() { return LoadNetBytes(DefaultNetBytes(), DefaultNetSize()); }

void ResetNet() {
  if (!(kNetOnAtStart && LoadBuiltInNet())) netLoaded = false;
}

bool NetSimdAvailable() {
#ifdef QUORVEX_NET_X86
  // Called from a static constructor, maybe before the runtime's own: initialize first.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool LoadNetBytes(const uint8_t* bytes, uint32_t size) {
  if (!bytes || size != kFileBytes || memcmp(bytes, "QXNN", 4) || ReadU32(bytes + 4) != kNetVersion ||
      ReadU32(bytes + 8) != kNetFeatures || ReadU32(bytes + 12) != kNetHidden || ReadU32(bytes + 16) != kNetL2 ||
      ReadU32(bytes + 20) != kNetL3 || ReadU32(bytes + 28) != kPayloadBytes ||
      ReadU32(bytes + 32) != Fnv1a(bytes + kHeaderBytes, kPayloadBytes))
    return false;
  Net& n = activeNet;
  n.scoreScale = int32_t(ReadU32(bytes + 24));
  const uint8_t* p = bytes + kHeaderBytes;
  p = ReadArray(p, n.ftBias, kNetHidden);
  p = ReadArray(p, &n.ftWeights[0][0], kNetFeatures * kNetHidden);
  p = ReadArray(p, &n.l2Weights[0][0], kNetL2 * 2 * kNetHidden);
  p = ReadArray(p, n.l2Bias, kNetL2);
  p = ReadArray(p, &n.l3Weights[0][0], kNetL3 * kNetL2);
  p = ReadArray(p, n.l3Bias, kNetL3);
  p = ReadArray(p, n.outWeights, kNetL3);
  ReadArray(p, &n.outBias, 1);
  netLoaded = true;
  netGeneration++;
  return true;
}

bool LoadNetFile(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  const size_t n = fread(fileBuffer, 1, sizeof fileBuffer, f);
  fclose(f);
  return LoadNetBytes(fileBuffer, uint32_t(n));
}

bool SaveNetFile(const Net& net, const char* path) {
  uint8_t* b = fileBuffer;
  memcpy(b, "QXNN", 4);
  const uint32_t header[] = {kNetVersion, kNetFeatures, kNetHidden, kNetL2, kNetL3, uint32_t(net.scoreScale),
                             kPayloadBytes};
  for (int i = 0; i < 7; i++) WriteU32(b + 4 + 4 * i, header[i]);
  uint8_t* p = b + kHeaderBytes;
  p = WriteArray(p, net.ftBias, kNetHidden);
  p = WriteArray(p, &net.ftWeights[0][0], kNetFeatures * kNetHidden);
  p = WriteArray(p, &net.l2Weights[0][0], kNetL2 * 2 * kNetHidden);
  p = WriteArray(p, net.l2Bias, kNetL2);
  p = WriteArray(p, &net.l3Weights[0][0], kNetL3 * kNetL2);
  p = WriteArray(p, net.l3Bias, kNetL3);
  p = WriteArray(p, net.outWeights, kNetL3);
  WriteArray(p, &net.outBias, 1);
  WriteU32(b + 32, Fnv1a(b + kHeaderBytes, kPayloadBytes));
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  const bool ok = fwrite(b, 1, kFileBytes, f) == kFileBytes;
  return fclose(f) == 0 && ok;
}

int NetOutput(const Net& net, const int16_t* own, const int16_t* foe) {
#ifdef QUORVEX_NET_X86
  const int raw = netUseSimd ? SimdOutput(net, own, foe) : PortableOutput(net, own, foe);
#else
  const int raw = PortableOutput(net, own, foe);
#endif
  return int(int64_t(raw) * net.scoreScale / (16 * kNetActMax * kNetWeightOne));
}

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
  for (int i = 0; i < kNetHidden; i++) acc[i] = int16_t(acc[i] - row[i]);
}
