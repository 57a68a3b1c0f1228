// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The full style's learned evaluation: a small network whose first layer is a sum of weight
// rows, one per piece on its square, kept for each side's point of view (the accumulator) and
// brought up to date lazily from the moves made (see accumulator.h). All arithmetic is integer
// and exact, so the SIMD path and the portable one give the same score.
//
// Layers: for each point of view 1260 features (14 piece codes x 90 squares, the board turned
// for black and the colours swapped, so "own" and "foe" pieces) -> kNetHidden int16 sums; the
// side to move's sums then the other side's, clamped to 0..kNetActMax, -> kNetL2 -> kNetL3 ->
// one output, each hidden layer clamped the same way. Activations count kNetActMax for 1.0,
// weights of the dense layers kNetWeightOne, their biases kNetActMax x kNetWeightOne; the output
// times scoreScale / 16 / (kNetActMax x kNetWeightOne) is the score in search units.
#include <cstdint>

constexpr int kNetFeatures = 14 * 90;
constexpr int kNetHidden = 256;
constexpr int kNetL2 = 16;
constexpr int kNetL3 = 32;
constexpr int kNetActMax = 255;
constexpr int kNetWeightShift = 6;
constexpr int kNetWeightOne = 1 << kNetWeightShift;
constexpr uint32_t kNetVersion = 2;

struct alignas(64) Net {
  int16_t ftBias[kNetHidden];
  int16_t ftWeights[kNetFeatures][kNetHidden];
  int16_t l2Weights[kNetL2][2 * kNetHidden];
  int32_t l2Bias[kNetL2];
  int16_t l3Weights[kNetL3][kNetL2];
  int32_t l3Bias[kNetL3];
  int16_t outWeights[kNetL3];
  int32_t outBias;
  int32_t scoreScale;  // search units for an output of 1.0, times 16
  // Made from the fields above by PrepareNet, never read from or written to a file: the second
  // layer's weights as bytes, for the SIMD path, and whether they fit (each weight in -128..127
  // and no sum of four products the byte kernel forms in 16 bits able to leave that range).
  alignas(64) int8_t l2Bytes[kNetL2][2 * kNetHidden];
  int32_t l2FitsBytes;
};

// Makes net's derived fields. The loads call it; a net filled in memory must be prepared before
// it evaluates (an unprepared zeroed net takes the 16-bit path, which needs nothing).
void PrepareNet(Net& net);

// The net the engine evaluates with, and whether one is loaded: the full style evaluates with
// it whenever one is.
extern Net activeNet;
extern bool netLoaded;
// Bumped whenever activeNet changes: accumulators and scores kept for an older net are dropped
// by their owner before it next evaluates (accumulator.h).
extern int netGeneration;
// Whether the engine starts with the built-in net loaded.
constexpr bool kNetOnAtStart = true;
// Loads the built-in net; false when the build has none.
bool LoadBuiltInNet();
// Back to the net the engine starts with (the built-in one when kNetOnAtStart, else none).
void ResetNet();
// The SIMD path (AVX2) is used: set at start when the processor has it; tests switch it.
extern bool netUseSimd;
bool NetSimdAvailable();
// Within the SIMD path, the second layer's byte kernel in AVX-VNNI (the same sums in fewer
// instructions): set at start when the processor has it; tests switch it.
extern bool netUseVnni;
bool NetVnniAvailable();

// The feature of piece code (0..13: kind for red, 7 + kind for black) on grid square (9 x row +
// file, row 0 black's back rank) from side view's point of view.
inline int NetFeature(int view, int code, int grid) {
  return view == 0 ? code * 90 + grid : (code < 7 ? code + 7 : code - 7) * 90 + 89 - grid;
}

// The net file: a 36-byte header (magic "QXNN", then little-endian uint32s: version, features,
// hidden, l2, l3 sizes, scoreScale as int32, payload bytes, and an FNV-1a checksum of the
// header's first 32 bytes and the payload), then the payload: Net's arrays in declaration
// order, little-endian, outBias last. Version 1 had the checksum of the payload alone.
constexpr uint32_t kNetHeaderBytes = 36;
constexpr uint32_t kNetScaleOffset = 24;
constexpr uint32_t kNetPayloadBytes = sizeof(Net::ftBias) + sizeof(Net::ftWeights) + sizeof(Net::l2Weights) +
                                      sizeof(Net::l2Bias) + sizeof(Net::l3Weights) + sizeof(Net::l3Bias) +
                                      sizeof(Net::outWeights) + sizeof(Net::outBias);
// Reads a net file into activeNet; false (activeNet unchanged) when it cannot be read, is not a
// regular file, or is not a net of this shape: a scoreScale outside 1..1000 units (x 16), or a
// dense layer whose sums could overflow 32 bits, is refused too.
bool LoadNetFile(const char* path);
bool LoadNetBytes(const uint8_t* bytes, uint32_t size);
// Writes net as a file; false on a write error.
bool SaveNetFile(const Net& net, const char* path);

// The bound of a net's score: the evaluation's own (kEvalLimit), clear of the mate range.
constexpr int kNetScoreLimit = 9000;
// The dense layers on the two accumulators (the side to move's first): the score in search
// units for the side to move, within -kNetScoreLimit..kNetScoreLimit.
int NetOutput(const Net& net, const int16_t* own, const int16_t* foe);
// acc += (or -=) the feature's row.
void NetAddFeature(const Net& net, int16_t* acc, int feature);
void NetSubFeature(const Net& net, int16_t* acc, int feature);
// next = prev - the row of gone + the row of come - the row of taken (taken < 0: nothing taken),
// in one pass that reads prev and writes next once: a move's update of one point of view.
void NetMoveFeatures(const Net& net, const int16_t* prev, int16_t* next, int gone, int come, int taken);

// Built in by default_net.cpp: the shipped net file's bytes (null and 0 when the build has none),
// and whether activeNet starts out holding its arrays already (a little-endian build with a net).
const uint8_t* DefaultNetBytes();
uint32_t DefaultNetSize();
bool DefaultNetInPlace();
